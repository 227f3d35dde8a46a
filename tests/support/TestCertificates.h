#pragma once

#include <string>

// A throwaway certificate authority and a server certificate it signed, made
// fresh at run time, for tests of the encrypted connections. The server
// certificate names "localhost" and 127.0.0.1 unless other names are given.
struct TestCertificates {
    std::string caPem;          // the authority's certificate: what a client trusts
    std::string serverCertPem;  // the server's certificate
    std::string serverKeyPem;   // the server's private key (never written to the tree)
};

// `dnsName` and `ipAddress` go into the server certificate's alternative
// names; an empty one is left out. Aborts the test program on an OpenSSL
// failure, which only a broken installation causes.
TestCertificates MakeTestCertificates(const std::string& dnsName = "localhost",
                                      const std::string& ipAddress = "127.0.0.1");
