#include "CKVComm.h"

#include <cstring>

#include "comm/CommErrors.h"
#include "wire/CommandCodes.h"

CKVComm::CKVComm(std::unique_ptr<CKVCommInterface> port) : port_(std::move(port)) {
    for (std::size_t i = 0; i < nodeMap_.size(); ++i)
        nodeMap_[i] = static_cast<uint8_t>(i);
}

CKVComm::~CKVComm() = default;

int CKVComm::Locked(const std::function<int()>& body) {
    CExchangeLock lock(mutex_);
    if (!lock.OwnsLock())
        return err::kMutexWaitFailed;
    if (!port_->IsOpen())
        return err::kPortNotOpen;
    return body();
}

STelegram CKVComm::Request(uint8_t start, uint8_t command, uint8_t node,
                           std::initializer_list<uint8_t> data) const {
    return Request(start, command, node, data.begin(), data.size());
}

STelegram CKVComm::Request(uint8_t start, uint8_t command, uint8_t node, const uint8_t* data,
                           std::size_t count) const {
    STelegram request;
    request.Start() = start;
    request.Command() = command;
    request.Length() = static_cast<uint8_t>(count);
    request.Address() = nodeMap_[node];
    if (count > 0)
        std::memcpy(request.Data(), data, count);
    return request;
}

int CKVComm::Exchange(STelegram& request, STelegram& answer) {
    const int rc = port_->Transaction(request, answer);
    if (rc != err::kSuccess)
        return rc;
    return answer.Command() == cmd::kUnknownCommand ? err::kUnknownCommand : err::kSuccess;
}

int CKVComm::SendOnly(STelegram& request) {
    return port_->SendOnly(request);
}

int CKVComm::ReceiveOnly(STelegram& answer) {
    answer.Clear();
    const int rc = port_->ReceiveOnly(answer);
    if (rc != err::kSuccess)
        return rc;
    return answer.Command() == cmd::kUnknownCommand ? err::kUnknownCommand : err::kSuccess;
}
