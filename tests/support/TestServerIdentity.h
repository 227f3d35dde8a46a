#pragma once

#include <memory>

#include "tests/support/TestCertificates.h"

class CServerIdentity;

// Throwaway certificates and the server identity made from them, made once
// per test program on first use.
struct TestServerIdentity {
    TestCertificates certs;
    std::shared_ptr<const CServerIdentity> identity;
};

const TestServerIdentity& SharedTestServerIdentity();
