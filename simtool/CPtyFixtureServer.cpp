#include "simtool/CPtyFixtureServer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "sim/SimWire.h"

namespace {
constexpr uint16_t kProgramIds[] = {simwire::kPrimaryBootloader, simwire::kSecondaryBootloader,
                                    simwire::kMainProgram, simwire::kPwmProcessor,
                                    simwire::kControlPanelProgram};

std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}
}  // namespace

CPtyFixtureServer::CPtyFixtureServer(std::shared_ptr<CSimWireEnd> fixture,
                                     SPtyServerOptions options, std::ostream& out)
    : m_end(std::move(fixture)),
      m_fixture(std::dynamic_pointer_cast<CSimFixture>(m_end)),
      m_options(std::move(options)),
      m_out(out) {}

CPtyFixtureServer::~CPtyFixtureServer() {
    ClosePty();
}

bool CPtyFixtureServer::OpenPty(std::string& error) {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        error = ErrnoText("pseudo-terminal");
        return false;
    }
    const char* name = ::ptsname(m_master);
    if (!name) {
        error = ErrnoText("ptsname");
        return false;
    }
    const std::string path = name;
    m_slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (m_slave < 0 || ::tcgetattr(m_slave, &settings) != 0) {
        error = ErrnoText(path.c_str());
        return false;
    }
    ::cfmakeraw(&settings);  // no echo: the host's requests must not come back as answers
    ::tcsetattr(m_slave, TCSANOW, &settings);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    if (!m_options.linkPath.empty()) {
        const std::string fresh = m_options.linkPath + ".new";
        ::unlink(fresh.c_str());
        if (::symlink(path.c_str(), fresh.c_str()) != 0 ||
            ::rename(fresh.c_str(), m_options.linkPath.c_str()) != 0) {
            error = ErrnoText(m_options.linkPath.c_str());
            return false;
        }
    }
    m_out << path << std::endl;
    return true;
}

void CPtyFixtureServer::ClosePty() {
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
    m_pending.clear();
}

void CPtyFixtureServer::TakeInput() {
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            return;
        const Clock::time_point requestEnd = Clock::now();
        // Each piece starts its delay after the previous one, never before what is queued.
        Clock::time_point t = m_pending.empty() ? requestEnd : std::max(requestEnd, m_lastDue);
        for (SSimAnswer& answer : m_end->Receive(buffer, static_cast<std::size_t>(n))) {
            t += std::chrono::milliseconds(answer.delayMs);
            m_pending.push_back({t, std::move(answer.bytes)});
        }
        m_lastDue = t;
    }
}

bool CPtyFixtureServer::SendDue() {
    const Clock::time_point now = Clock::now();
    while (!m_pending.empty() && m_pending.front().due <= now) {
        std::vector<uint8_t>& bytes = m_pending.front().bytes;
        const ssize_t n = ::write(m_master, bytes.data(), bytes.size());
        if (n < 0)
            return errno == EAGAIN || errno == EINTR;  // full: poll for room
        bytes.erase(bytes.begin(), bytes.begin() + n);
        if (!bytes.empty())
            return true;
        m_pending.pop_front();
    }
    return true;
}

int CPtyFixtureServer::NextWaitMs() const {
    if (m_pending.empty())
        return -1;
    const auto left = m_pending.front().due - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

bool CPtyFixtureServer::Serve(int stopFd, std::string& error) {
    for (;;) {
        const bool waitForRoom = !m_pending.empty() && NextWaitMs() == 0;
        pollfd fds[3] = {{stopFd, POLLIN, 0},
                         {m_master, static_cast<short>(POLLIN | (waitForRoom ? POLLOUT : 0)), 0},
                         {m_options.exitOnStdinEof ? STDIN_FILENO : -1, POLLIN, 0}};
        if (::poll(fds, 3, waitForRoom ? -1 : NextWaitMs()) < 0 && errno != EINTR) {
            error = ErrnoText("poll");
            return false;
        }
        if (fds[0].revents || fds[2].revents)
            return false;
        if (fds[1].revents & POLLIN)
            TakeInput();
        if (m_end->Unplugged())
            return true;
        if (!SendDue()) {
            error = ErrnoText("pseudo-terminal write");
            return false;
        }
    }
}

int CPtyFixtureServer::Run(int stopFd, std::string& error) {
    int code = 0;
    for (;;) {
        if (!OpenPty(error)) {
            code = 1;
            break;
        }
        if (!Serve(stopFd, error)) {
            code = error.empty() ? 0 : 1;
            break;
        }
        // Unplugged: the path vanishes, then the host's open port hangs up.
        if (!m_options.linkPath.empty())
            ::unlink(m_options.linkPath.c_str());
        ClosePty();
        if (m_options.replugMs < 0)
            break;
        pollfd stop{stopFd, POLLIN, 0};
        if (::poll(&stop, 1, m_options.replugMs) > 0)
            break;
        m_end->PlugIn();
    }
    ClosePty();
    if (!m_options.linkPath.empty())
        ::unlink(m_options.linkPath.c_str());
    WriteImages();
    return code;
}

// Files are named by the program id alone: <dir>/9083.bin.
void CPtyFixtureServer::WriteImages() const {
    if (m_options.imageDir.empty() || !m_fixture)
        return;
    for (const uint16_t pgmId : kProgramIds) {
        const std::vector<uint8_t> image = m_fixture->ReceivedImage(pgmId);
        if (image.empty())
            continue;
        char name[16];
        std::snprintf(name, sizeof name, "/%04x.bin", pgmId);
        std::ofstream file(m_options.imageDir + name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
    }
}
