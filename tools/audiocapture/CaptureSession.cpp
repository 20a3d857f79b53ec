/*
 * CCaptureSession registers a window on the message bus and answers its callbacks only by checking
 * control messages and queueing them under lock_, then waking the main thread. Run waits on wake_,
 * drains the queue with the lock released while each command acts, and checks the sound source and
 * the linked main window. It ends on request, on a quit command, when the linked main window no
 * longer exists, or when no link arrives within linkWaitMs. Samples from the source's thread go
 * into the analyser under analyserLock_, and each frame it completes goes to the frame sender
 * while sending_ is set. main calls Run only after Attach has succeeded.
 */
#include "tools/audiocapture/CaptureSession.h"

#include <chrono>
#include <cstdio>

#include "platform/bus/BusNames.h"
#include "platform/capture/CaptureProtocol.h"

using namespace capture;

namespace {
// Every log line goes to standard error under the program's prefix.
void Log(const std::string& line) { std::fprintf(stderr, "VavozAzazoz: %s\n", line.c_str()); }
}  // namespace

// The analyser hands each finished frame to OnFrame; frames_ posts on the same bus.
CCaptureSession::CCaptureSession(CMessageBus& bus, std::unique_ptr<ISoundSource> source, CaptureOptions options)
    : bus_(bus), source_(std::move(source)), options_(options),
      analyser_([this](const CaptureFrame& frame) { OnFrame(frame); }), frames_(bus) {}

// handle_ stays 0 when Attach failed or never ran, so only a window that was actually registered
// is unregistered.
CCaptureSession::~CCaptureSession() {
    if (handle_) bus_.UnregisterWindow(handle_);
    CloseInput();
}

bool CCaptureSession::Attach() {
    handle_ = NewWindowHandle();
    const WindowRegistration registration = bus_.RegisterWindow(handle_, WindowTitle(), WindowClass(), this);
    // All three conditions are required: the registration itself, and ownership of both the title
    // and the class, since another holder of either name could not be told apart from this
    // program.
    if (registration.status != BusStatus::Ok || !registration.titleOwned || !registration.classOwned) {
        Log(std::string("cannot own the capture window names: ") + BusStatusText(registration.status));
        // Only an Ok registration left something behind to undo.
        if (registration.status == BusStatus::Ok) bus_.UnregisterWindow(handle_);
        // A 0 handle tells the destructor there is nothing to unregister.
        handle_ = 0;
        return false;
    }
    return true;
}

void CCaptureSession::RequestEnd() {
    {
        // end_ is set under the lock, so Run cannot test its predicate and go to sleep between the
        // write and the notify.
        std::lock_guard<std::mutex> hold(lock_);
        end_ = true;
    }
    wake_.notify_all();
}

bool CCaptureSession::QueueControl(const BusMessage& message) {
    // Codes above kLastControlCode are refused here, so Act sees only known codes or ones it
    // ignores.
    if (message.name != kControlMessage || message.wParam > kLastControlCode) return false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // lParam carries a window handle; Act uses it only for the link command.
        commands_.push_back({message.wParam, static_cast<uint64_t>(message.lParam)});
    }
    wake_.notify_all();
    return true;
}

void CCaptureSession::OnBusMessage(const BusMessage& message) { QueueControl(message); }

// The answer reports whether the message was queued, not whether it was acted on.
void CCaptureSession::OnBusSend(const BusMessage& message, BusReply reply) { reply.Answer(QueueControl(message) ? 1 : 0); }

void CCaptureSession::OnBusCopyData(const BusCopyData& data, BusReply reply) {
    // The payload holds three 4-byte words, red, green and blue, at offsets 0, 4 and 8; bytes
    // beyond 12 are ignored.
    if (data.dataId != kStyleDataId || data.bytes.size() < 12) {
        reply.Answer(0);
        return;
    }
    // SetStyleColour may be called from any thread, so it needs no analyserLock_.
    analyser_.SetStyleColour(GetWord(&data.bytes[0]), GetWord(&data.bytes[4]), GetWord(&data.bytes[8]));
    reply.Answer(1);
}

int CCaptureSession::Run() {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    std::unique_lock<std::mutex> hold(lock_);
    // The predicate makes the wait ignore spurious wake-ups; it lets Run through only for an end,
    // a command or a change of the watched name.
    const auto woken = [this] { return end_ || !commands_.empty() || windowChanged_; };
    bool soundOpen = false;
    while (!end_) {
        // When linked, with the name watched and the sound closed, there is nothing to poll and
        // the wait has no limit; otherwise Run polls every watchIntervalMs.
        const bool idle = mainWindow_.load() != 0 && windowWatch_.Running() && !soundOpen;
        if (idle) wake_.wait(hold, woken);
        else wake_.wait_for(hold, std::chrono::milliseconds(options_.watchIntervalMs), woken);
        // The change itself needs no handling here: MainWindowGone below checks the window again.
        windowChanged_ = false;
        while (!commands_.empty() && !end_) {
            const Command command = commands_.front();
            commands_.pop_front();
            // The lock is released while a command acts, because kQuit calls RequestEnd, which
            // takes lock_ itself, and so that the bus thread can keep queueing.
            hold.unlock();
            Act(command);
            hold.lock();
        }
        // Commands still queued when the end comes are not carried out.
        if (end_) break;
        hold.unlock();
        // soundOpen is read outside the lock and decides whether the next wait may be unlimited.
        soundOpen = source_ && source_->IsOpen();
        if (soundOpen) source_->Maintain();
        const bool linked = mainWindow_.load() != 0;
        bool over = false;
        if (linked && MainWindowGone()) {
            Log("the main window is gone, ending");
            over = true;
        } else if (!linked && Clock::now() - started > std::chrono::milliseconds(options_.linkWaitMs)) {
            Log("no main window linked, ending");
            over = true;
        }
        hold.lock();
        // Setting end_ under the lock lets the loop condition see it on the next pass.
        if (over) end_ = true;
    }
    hold.unlock();
    // The watch's callback takes lock_ and notifies wake_, so it is stopped while the session and
    // both of those still exist.
    windowWatch_.Stop();
    CloseInput();
    return 0;
}

void CCaptureSession::WatchMainWindow(uint64_t handle) {
    // A 0 handle unlinks: without a watch, Run goes back to polling.
    if (!handle) {
        windowWatch_.Stop();
        return;
    }
    const BusSignalMatch match = NameOwnerChange(HandleBusName(handle));
    // Without the watch the window is looked for once a second.
    windowWatch_.Start(BusSignalWatch::Bus::Session, match, [this](std::optional<bool>) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            // The callback's argument is ignored; setting windowChanged_ only wakes Run, which
            // checks the window itself.
            windowChanged_ = true;
        }
        wake_.notify_all();
    });
}

bool CCaptureSession::MainWindowGone() { return !bus_.WindowExists(BusTarget::ByHandle(mainWindow_.load())); }

void CCaptureSession::Act(const Command& command) {
    switch (command.code) {
    case kLink:
        // The watch is restarted only for a different handle, so linking the same window again
        // keeps the running watch.
        if (command.handle != mainWindow_.load()) WatchMainWindow(command.handle);
        mainWindow_ = command.handle;
        // Retarget also clears the repeat check, so the first frame for the new window goes out at
        // once.
        frames_.Retarget(command.handle, handle_);
        Log("linked to main window " + std::to_string(command.handle));
        break;
    case kStartSending:
        // OpenInput does nothing when the input is already open, so repeated start commands are
        // harmless.
        OpenInput();
        sending_ = true;
        break;
    // Stopping leaves the input open: frames are still analysed and then dropped in OnFrame.
    case kStopSending: sending_ = false; break;
    case kResetAnalysis: {
        // Push runs on the source's thread under this same lock, so Reset never overlaps it.
        std::lock_guard<std::mutex> hold(analyserLock_);
        analyser_.Reset();
        // The main window forgets its previous frame as well: the next one goes out in any case.
        frames_.Retarget(mainWindow_.load(), handle_);
        break;
    }
    case kCloseInput: CloseInput(); break;
    // A quit command ends the session the same way a signal does.
    case kQuit: RequestEnd(); break;
    default: break;
    }
}

void CCaptureSession::OpenInput() {
    // Without a source, or with one that is already open, there is nothing to do.
    if (!source_ || source_->IsOpen()) return;
    std::string error;
    // The sample callback runs on the source's own thread.
    if (source_->Open([this](std::span<const float> samples) { OnSamples(samples); }, error))
        Log("input: " + source_->Describe());
    else
        Log("input cannot be opened: " + error);
}

void CCaptureSession::CloseInput() {
    if (source_) source_->Close();
}

void CCaptureSession::OnSamples(std::span<const float> samples) {
    // The analyser is not thread-safe, and Reset comes from the main thread.
    std::lock_guard<std::mutex> hold(analyserLock_);
    analyser_.Push(samples);
}

void CCaptureSession::OnFrame(const CaptureFrame& frame) {
    // This runs inside Push on the source's thread with analyserLock_ held; sending_ is atomic
    // because Act sets it on the main thread.
    if (sending_.load()) frames_.Send(frame);
}
