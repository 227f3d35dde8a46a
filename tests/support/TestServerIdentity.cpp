/*
 * Makes the certificates, then the identity from their PEM, on the first call; later calls return
 * the same object.
 */
#include "tests/support/TestServerIdentity.h"

#include "cipher/SessionCipher.h"

const TestServerIdentity& SharedTestServerIdentity() {
    static const TestServerIdentity shared = [] {
        TestServerIdentity made{MakeTestCertificates(), nullptr};
        made.identity = CipherServerIdentityFromPem(made.certs.serverCertPem, made.certs.serverKeyPem);
        return made;
    }();
    return shared;
}
