#pragma once
// Sends capture frames to the linked main window as data copies 1 and 2 without waiting for the
// answers. They go over the capture window's own bus connection, the one that owns the window's
// names, which is how the main window tells them from a program posing as this one. Data copy 1
// asks for no answer; the answer to data copy 2 (handled after data copy 1 by the main window)
// comes later on the bus thread. Nothing here waits for the main window. While two frames are
// still unanswered, or the bus cannot take a frame now, the new frame is dropped rather than
// queued: a main window that falls behind gets the newest frames, not a backlog of old ones, and
// its other callers are not crowded out.
//
// A frame equal to the last one sent goes out again only once a second, so silence costs one frame
// a second instead of every hop. The main window's differences are the same either way (equal
// frames give zero bands); the repeat keeps telling it that the program is alive.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/bus/MessageBus.h"
#include "platform/capture/CaptureProtocol.h"
#include "tools/audiocapture/SpectrumAnalyser.h"

class CFrameSender {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kRepeatInterval{1000};
    static constexpr int kMaxUnanswered = 2;
    static constexpr uint32_t kAnswerTimeoutMs = 1000;

    explicit CFrameSender(CMessageBus& bus) : bus_(bus) {}
    CFrameSender(const CFrameSender&) = delete;
    CFrameSender& operator=(const CFrameSender&) = delete;

    // From now on the frames go to mainWindow, over the connection of captureWindow (a window of
    // this program on the bus); the next frame goes out even when it equals the last one. Any thread.
    void Retarget(uint64_t mainWindow, uint64_t captureWindow);

    enum class Outcome { Sent, Repeat, NoTarget, Busy, Dropped };
    // One thread at a time (the sound source's).
    Outcome Send(const CaptureFrame& frame, Clock::time_point now = Clock::now());

private:
    bool Post(uint64_t dataId, std::span<const uint8_t> bytes, bool answered);

    CMessageBus& bus_;
    std::mutex lock_;  // everything below; only ever contended by Retarget
    uint64_t mainWindow_ = 0;  // 0 while not linked
    uint64_t captureWindow_ = 0;
    bool haveLast_ = false;
    CaptureFrame last_{};
    Clock::time_point lastSent_{};
    bool lastFailed_ = false;  // logged once per run of failures
    // Frames whose data copy 2 has not been answered (or timed out); counted down on the bus
    // thread, which may still answer after this sender is gone.
    std::shared_ptr<std::atomic<int>> unanswered_ = std::make_shared<std::atomic<int>>(0);
    std::array<uint8_t, capture::kSpectrumBytes> spectrumBytes_{};
    std::array<uint8_t, capture::kPeakBytes> peakBytes_{};
};
