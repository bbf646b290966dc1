#include "platform/posix/process_sockets.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace platform {
namespace {

constexpr char kListening[] = "0A";

/// The inodes of the IPv4 TCP sockets that listen on `port` in the network namespace of `process`, from the
/// kernel's table of them, in which each line after the first is "slot local-address:port remote state queues
/// timer retransmits uid timeout inode".
std::set<std::string> listenersOn(pid_t process, uint16_t port)
{
    std::set<std::string> inodes;
    std::ifstream table("/proc/" + std::to_string(process) + "/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout
              >> inode))
            continue;
        const size_t colon = local.find(':');
        if (state != kListening || colon == std::string::npos)
            continue;
        try {
            if (std::stoul(local.substr(colon + 1), nullptr, 16) == port)
                inodes.insert(inode);
        } catch (const std::logic_error&) {
            continue;
        }
    }
    return inodes;
}

} // namespace

bool holdsListener(pid_t process, uint16_t port)
{
    const std::set<std::string> inodes = listenersOn(process, port);
    if (inodes.empty())
        return false;
    std::error_code error;
    const std::filesystem::path descriptors = "/proc/" + std::to_string(process) + "/fd";
    for (auto entry = std::filesystem::directory_iterator(descriptors, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        std::error_code unreadable;
        const std::string target = std::filesystem::read_symlink(entry->path(), unreadable).string();
        constexpr std::string_view kSocket = "socket:[";
        if (!unreadable && target.starts_with(kSocket) && target.ends_with(']')
            && inodes.contains(target.substr(kSocket.size(), target.size() - kSocket.size() - 1)))
            return true;
    }
    return false;
}

} // namespace platform
