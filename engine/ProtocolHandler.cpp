#include "engine/ProtocolHandler.h"

CProtocolHandler::CProtocolHandler() = default;

CProtocolHandler::~CProtocolHandler() = default;
