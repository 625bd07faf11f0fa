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
    : end_(std::move(fixture)),
      fixture_(std::dynamic_pointer_cast<CSimFixture>(end_)),
      options_(std::move(options)),
      out_(out) {}

CPtyFixtureServer::~CPtyFixtureServer() {
    ClosePty();
}

bool CPtyFixtureServer::OpenPty(std::string& error) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error = ErrnoText("pseudo-terminal");
        return false;
    }
    const char* name = ::ptsname(master_);
    if (!name) {
        error = ErrnoText("ptsname");
        return false;
    }
    const std::string path = name;
    slave_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (slave_ < 0 || ::tcgetattr(slave_, &settings) != 0) {
        error = ErrnoText(path.c_str());
        return false;
    }
    ::cfmakeraw(&settings);  // no echo: the host's requests must not come back as answers
    ::tcsetattr(slave_, TCSANOW, &settings);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (!options_.linkPath.empty()) {
        const std::string fresh = options_.linkPath + ".new";
        ::unlink(fresh.c_str());
        if (::symlink(path.c_str(), fresh.c_str()) != 0 ||
            ::rename(fresh.c_str(), options_.linkPath.c_str()) != 0) {
            error = ErrnoText(options_.linkPath.c_str());
            return false;
        }
    }
    out_ << path << std::endl;
    return true;
}

void CPtyFixtureServer::ClosePty() {
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
    pending_.clear();
}

void CPtyFixtureServer::TakeInput() {
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            return;
        const Clock::time_point requestEnd = Clock::now();
        // Each piece starts its delay after the previous one, never before what is queued.
        Clock::time_point t = pending_.empty() ? requestEnd : std::max(requestEnd, lastDue_);
        for (SSimAnswer& answer : end_->Receive(buffer, static_cast<std::size_t>(n))) {
            t += std::chrono::milliseconds(answer.delayMs);
            pending_.push_back({t, std::move(answer.bytes)});
        }
        lastDue_ = t;
    }
}

bool CPtyFixtureServer::SendDue() {
    const Clock::time_point now = Clock::now();
    while (!pending_.empty() && pending_.front().due <= now) {
        std::vector<uint8_t>& bytes = pending_.front().bytes;
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0)
            return errno == EAGAIN || errno == EINTR;  // full: poll for room
        bytes.erase(bytes.begin(), bytes.begin() + n);
        if (!bytes.empty())
            return true;
        pending_.pop_front();
    }
    return true;
}

int CPtyFixtureServer::NextWaitMs() const {
    if (pending_.empty())
        return -1;
    const auto left = pending_.front().due - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

bool CPtyFixtureServer::Serve(int stopFd, std::string& error) {
    for (;;) {
        const bool waitForRoom = !pending_.empty() && NextWaitMs() == 0;
        pollfd fds[3] = {{stopFd, POLLIN, 0},
                         {master_, static_cast<short>(POLLIN | (waitForRoom ? POLLOUT : 0)), 0},
                         {options_.exitOnStdinEof ? STDIN_FILENO : -1, POLLIN, 0}};
        if (::poll(fds, 3, waitForRoom ? -1 : NextWaitMs()) < 0 && errno != EINTR) {
            error = ErrnoText("poll");
            return false;
        }
        if (fds[0].revents || fds[2].revents)
            return false;
        if (fds[1].revents & POLLIN)
            TakeInput();
        if (end_->Unplugged())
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
        if (!options_.linkPath.empty())
            ::unlink(options_.linkPath.c_str());
        ClosePty();
        if (options_.replugMs < 0)
            break;
        pollfd stop{stopFd, POLLIN, 0};
        if (::poll(&stop, 1, options_.replugMs) > 0)
            break;
        end_->PlugIn();
    }
    ClosePty();
    if (!options_.linkPath.empty())
        ::unlink(options_.linkPath.c_str());
    WriteImages();
    return code;
}

// Files are named by the program id alone: <dir>/9083.bin.
void CPtyFixtureServer::WriteImages() const {
    if (options_.imageDir.empty() || !fixture_)
        return;
    for (const uint16_t pgmId : kProgramIds) {
        const std::vector<uint8_t> image = fixture_->ReceivedImage(pgmId);
        if (image.empty())
            continue;
        char name[16];
        std::snprintf(name, sizeof name, "/%04x.bin", pgmId);
        std::ofstream file(options_.imageDir + name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
    }
}
