#include "kestrix/Kestrix.h"

// Placeholder engine: constructs and destroys, nothing more.
CKestrix::CKestrix() : m_timeOut(3500), m_hWorker(nullptr), m_useCurr(0), m_netReady(1) {}

CKestrix::~CKestrix() = default;
