#include "tests/support/ClosingServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

ClosingServer::ClosingServer() {
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(m_listener, 8) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
        throw std::runtime_error("closing server: cannot listen");
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] {
        for (int client; (client = accept(m_listener, nullptr, nullptr)) >= 0;) close(client);
    });
}

ClosingServer::~ClosingServer() {
    shutdown(m_listener, SHUT_RDWR);  // ends the accept loop
    m_thread.join();
    close(m_listener);
}
