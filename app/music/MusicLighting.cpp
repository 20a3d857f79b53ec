/*
 * Ties the capture link, the style record and the band reducer together for the main window.
 * LoadStyles fills device_ and info_ from the files. WatchCaptureProgram, driven by the watchdog's
 * reports, decides when to run LinkCapture. OnCaptureData filters incoming data copies by sender
 * and feeds them to the keyboards, and ApplyEditedStyles sends and saves the record from the music
 * window.
 */
#include "app/music/MusicLighting.h"

#include "engines/device/TorvanelUSBDevice.h"
#include "platform/DebugOutput.h"
#include "platform/Time.h"
#include "platform/bus/BusTypes.h"

using namespace capture;

namespace {
// A null engine, or one whose command channel is not connected, is skipped by both feed loops.
bool Connected(CTorvanelUSBDevice* engine) { return engine && engine->CommandChannel().IsConnected(); }
}  // namespace

const char* CaptureDataOutcomeText(CaptureDataOutcome outcome) {
    switch (outcome) {
    case CaptureDataOutcome::Fed: return "fed";
    case CaptureDataOutcome::NotCaptureData: return "not capture data";
    case CaptureDataOutcome::UnknownSender: return "not from the capture window";
    case CaptureDataOutcome::BadSize: return "too short";
    case CaptureDataOutcome::Busy: return "already handling one";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

void CMusicLighting::SetFilePaths(std::string userPath, std::string defaultPath) {
    userPath_ = std::move(userPath);
    defaultPath_ = std::move(defaultPath);
}

void CMusicLighting::LoadStyles(uint64_t mainWindow) {
    if (userPath_.empty()) userPath_ = UserAudioFilePath();
    if (defaultPath_.empty()) defaultPath_ = DefaultAudioFilePath();
    device_ = LoadAudioDevice(userPath_, defaultPath_);
    info_ = ReadAudioLightInfo(device_);
    // Before any link this send does nothing, as no capture window is known yet; LinkCapture sends
    // the style again.
    link_.SendStyle(mainWindow, info_);
}

bool CMusicLighting::LinkCapture(uint64_t mainWindow) {
    if (!link_.SendLinkSequence(mainWindow)) return false;
    link_.SendStyle(mainWindow, info_);
    // Clearing the previous frame means the first spectrum after a link is compared with zeros,
    // not with a frame from an earlier link.
    reducer_.Forget();
    return true;
}

void CMusicLighting::WatchCaptureProgram(bool running, uint64_t mainWindow) {
    if (!running) {
        if (programRuns_) {
            DebugOutput("music: the capture program has ended; music lighting stays dark until it runs again");
            // The link is forgotten only on the change from running to not running; later "not
            // running" reports just keep the counters at zero.
            link_.Forget();
        }
        programRuns_ = false;
        linkAttempts_ = 0;
        return;
    }
    if (!programRuns_) {
        DebugOutput("music: the capture program runs");
        programRuns_ = true;
        linkAttempts_ = 0;
    }
    // Neither a live link nor a program given up for silence is chased here; the latter is taken
    // back in OnCaptureData.
    if (link_.StillLinked() || link_.WaitingForItsAnswer()) return;
    ++linkAttempts_;
    // Example: reports 1 to 30 each try a link; after that only reports 40, 50, 60 and so on do,
    // until a link succeeds and the count restarts.
    if (linkAttempts_ > kFrequentLinkAttempts && linkAttempts_ % kLinkAttemptSpacing != 0) return;
    if (LinkCapture(mainWindow)) {
        DebugOutput("music: capture program linked");
        linkAttempts_ = 0;
    } else if (linkAttempts_ == kFrequentLinkAttempts) {
        DebugOutput("music: the capture program runs without a window yet; looked for less often from now on");
    }
}

CaptureDataOutcome CMusicLighting::OnCaptureData(const BusCopyData& data, std::span<CTorvanelUSBDevice* const> engines) {
    if (data.dataId != kSpectrumDataId && data.dataId != kPeakDataId) return CaptureDataOutcome::NotCaptureData;
    // Only the program we linked feeds the keyboards; anyone can send a data copy on the bus. A
    // capture window given up after a time-out (it hung, then recovered) is looked up again, at
    // most once a second.
    if (!link_.IsCaptureSender(data.senderHandle, data.senderConnection)) {
        const uint32_t now = GetTickCount();
        // Unsigned subtraction keeps the one-second spacing right across a tick-count wrap. A
        // lookup runs only while no window is known, that is after a give-up or before any link.
        if (link_.CaptureWindow() != 0 || now - lastLookup_ < kCaptureLookupIntervalMs) return CaptureDataOutcome::UnknownSender;
        lastLookup_ = now;
        link_.FindCaptureWindow();
        if (!link_.IsCaptureSender(data.senderHandle, data.senderConnection)) return CaptureDataOutcome::UnknownSender;
        DebugOutput("music: the capture program answers again");
    }
    // A data copy arriving through a nested call while another is still inside the feeding code is
    // turned away as Busy instead of being fed.
    if (nesting_ > 0) return CaptureDataOutcome::Busy;
    ++nesting_;
    // A payload the reducer or decoder rejects leaves this BadSize.
    CaptureDataOutcome outcome = CaptureDataOutcome::BadSize;
    if (data.dataId == kSpectrumDataId) {
        if (const auto bands = reducer_.Reduce(data.bytes)) {
            for (CTorvanelUSBDevice* engine : engines)
                if (Connected(engine)) engine->FeedAudioSpectrum(bands->means.data(), kBandBufferCount);
            outcome = CaptureDataOutcome::Fed;
        }
    } else if (const auto peaks = DecodePeakValues(data.bytes)) {
        // The last decoded peak values are kept for LastPeaks.
        peaks_ = *peaks;
        for (CTorvanelUSBDevice* engine : engines)
            if (Connected(engine)) engine->FeedAudioPeaks(peaks_.data(), static_cast<int>(kPeakValues));
        outcome = CaptureDataOutcome::Fed;
    }
    --nesting_;
    return outcome;
}

bool CMusicLighting::ApplyEditedStyles(uint64_t mainWindow, const AudioLightInfo& info) {
    info_ = info;
    // The style is sent before it is written, so a failed save does not stop the capture program
    // from using it; info_ holds the new record either way.
    link_.SendStyle(mainWindow, info_);
    WriteAudioLightInfo(device_, info_);
    if (userPath_.empty()) userPath_ = UserAudioFilePath();
    const bool saved = SaveAudioDevice(userPath_, device_);
    if (!saved) DebugOutput("music: \"AudioFile.json\" could not be written");
    return saved;
}
