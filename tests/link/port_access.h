// Test access to a port's fields, and a port that records what it dispatches
// instead of delivering it to windows.
#pragma once

#include <mutex>
#include <vector>

#include "link/port.h"

template <typename Base>
struct Exposed : Base {
  using Base::Base;
  // Stopped here, while this class is still whole: the reader may be calling
  // into the object until then.
  ~Exposed() override { this->Close(); }
  using Base::awaitedCommand;
  using Base::portHandle;
  using Base::readerSend;
  using Base::responseBytes;
  using Base::responseEvent;
  using Base::responseLength;
  using Base::responseSetting;
  using Base::responseText;
  using Base::stopEvent;
  using Base::stopRequested;
  using Base::thread;
  using Base::threadExited;
};

// Records every frame the reader hands to Dispatch.
template <typename Base>
struct Recording : Exposed<Base> {
  using Exposed<Base>::Exposed;
  ~Recording() override { this->Close(); }

  BOOL Dispatch(const BYTE* frame, DWORD length) override {
    std::lock_guard<std::mutex> lock(mutex);
    frames.emplace_back(frame, frame + length);
    return TRUE;
  }
  std::vector<std::vector<BYTE>> Frames() {
    std::lock_guard<std::mutex> lock(mutex);
    return frames;
  }

  std::mutex mutex;
  std::vector<std::vector<BYTE>> frames;
};
