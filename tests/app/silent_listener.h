// Listening sockets that take connections (the kernel does, into their
// backlog) and never answer: an ssh forwarding to a host gone quiet, a hung
// compositor.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

// One such socket, closed with the object.
struct Silent_Listener {
    int fd = -1;
    ~Silent_Listener()
    {
        if (fd >= 0) close(fd);
    }
};

// On 127.0.0.1, a port the kernel picks; 0 when none could be had.
inline int Listen_Tcp(Silent_Listener* l)
{
    l->fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (l->fd < 0 || bind(l->fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(l->fd, 8) != 0 ||
        getsockname(l->fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        return 0;
    return ntohs(a.sin_port);
}

// At `path`.
inline bool Listen_Unix(Silent_Listener* l, const std::string& path)
{
    l->fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (l->fd < 0 || path.size() >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return bind(l->fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(l->fd, 8) == 0;
}
