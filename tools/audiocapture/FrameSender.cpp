/*
 * Send rejects the frame if there is no target, if it repeats the last frame within
 * kRepeatInterval, or if too many copies are unanswered; otherwise it encodes the frame into the
 * two byte buffers and posts both data copies. Post keeps the shared count of unanswered copies
 * and logs only the first failure in each run of failures. One mutex guards the target and the
 * last-sent state.
 */
#include "tools/audiocapture/FrameSender.h"

#include <cstdio>

using namespace capture;

void CFrameSender::Retarget(uint64_t mainWindow, uint64_t captureWindow) {
    std::lock_guard<std::mutex> hold(lock_);
    mainWindow_ = mainWindow;
    captureWindow_ = captureWindow;
    haveLast_ = false;
}

CFrameSender::Outcome CFrameSender::Send(const CaptureFrame& frame, Clock::time_point now) {
    std::lock_guard<std::mutex> hold(lock_);
    if (mainWindow_ == 0 || captureWindow_ == 0) return Outcome::NoTarget;
    // For example, an equal frame 400 ms after the last one returns Repeat, while one 1000 ms or
    // more later goes out.
    if (haveLast_ && frame == last_ && now - lastSent_ < kRepeatInterval) return Outcome::Repeat;
    if (unanswered_->load() >= kMaxUnanswered) return Outcome::Busy;
    for (size_t i = 0; i < kSpectrumValues; ++i) PutWord(&spectrumBytes_[i * 4], frame.spectrum[i]);
    for (size_t i = 0; i < kPeakValues; ++i) PutWord(&peakBytes_[i * 4], frame.peaks[i]);
    // The && skips the peak copy when the spectrum copy could not be posted.
    const bool sent = Post(kSpectrumDataId, spectrumBytes_, false) && Post(kPeakDataId, peakBytes_, true);
    if (!sent) {
        // A failed frame is forgotten, so the next equal frame is not mistaken for a repeat.
        haveLast_ = false;
        return Outcome::Dropped;
    }
    if (lastFailed_) std::fprintf(stderr, "VavozAzazoz: frames go out again\n");
    lastFailed_ = false;
    last_ = frame;
    haveLast_ = true;
    lastSent_ = now;
    return Outcome::Sent;
}

bool CFrameSender::Post(uint64_t dataId, std::span<const uint8_t> bytes, bool answered) {
    std::function<void(std::optional<int64_t>)> onAnswer;
    if (answered) {
        // An error or a time-out counts as an answer too.
        onAnswer = [count = unanswered_](std::optional<int64_t>) { count->fetch_sub(1); };
        // The count goes up before posting, so an answer that comes back at once cannot push it
        // below zero.
        unanswered_->fetch_add(1);
    }
    const BusStatus status =
        bus_.PostCopyDataFrom(captureWindow_, BusTarget::ByHandle(mainWindow_), dataId, bytes, onAnswer, kAnswerTimeoutMs);
    // A failed post gets no answer, so its count is taken back here.
    if (status != BusStatus::Ok && answered) unanswered_->fetch_sub(1);
    if (status != BusStatus::Ok && !lastFailed_) {
        // A full queue or a lost bus: frames are dropped.
        std::fprintf(stderr, "VavozAzazoz: a frame was dropped: %s\n", BusStatusText(status));
        lastFailed_ = true;
    }
    return status == BusStatus::Ok;
}
