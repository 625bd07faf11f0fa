#pragma once

#include "comm/CKVComm.h"

// The protocol object a device creates.
class CKVCommKV1000 : public CKVComm {
  public:
    using CKVComm::CKVComm;

    int Open() { return Interface().Open(); }
};
