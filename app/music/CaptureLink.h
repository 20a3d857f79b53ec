#pragma once
// The main window's side of the capture program: starting it, finding its window, the link and
// shutdown sequences and the style record. Every call runs on the UI thread; a capture program
// that is missing makes each send a no-op, one that does not answer is given up after one
// time-out until its window is found again.
#include <cstdint>
#include <string>
#include <vector>

#include "app/music/AudioLightInfo.h"

class CMessageBus;

// Sends wait at most this long: a hung capture program must not freeze the window.
inline constexpr uint32_t kCaptureControlTimeoutMs = 500;
inline constexpr uint32_t kCaptureStyleTimeoutMs = 1500;
inline constexpr uint32_t kCaptureFindTimeoutMs = 500;

class CAudioCaptureLink {
public:
    explicit CAudioCaptureLink(CMessageBus* bus) : bus_(bus) {}

    // The program and its arguments; the default is "VavozAzazoz" in the program folder.
    void SetCommand(std::vector<std::string> argv) { command_ = std::move(argv); }
    const std::vector<std::string>& Command() const { return command_; }
    // Starts the program detached and hidden; false when it cannot be started.
    bool StartProgram();

    // Looks the window up by class and title, with the bus connection that owns those names; 0
    // (and forgotten) when it is not there or the names have different owners.
    uint64_t FindCaptureWindow();
    uint64_t CaptureWindow() const { return captureWindow_; }
    // The unique bus name of the connection that owns the capture window's names.
    const std::string& CaptureConnection() const { return captureConnection_; }
    // Whether a data copy comes from the capture window we know: its declared handle, and the
    // connection it came over, which the bus vouches for (any program can declare any handle).
    bool IsCaptureSender(uint64_t senderHandle, const std::string& senderConnection) const {
        return senderHandle != 0 && senderHandle == captureWindow_ && !captureConnection_.empty() &&
               senderConnection == captureConnection_;
    }

    // Whether the window we linked still holds its name on the same connection. Asks the bus
    // daemon only, so a hung capture program costs no time-out here.
    bool StillLinked();
    // Whether we gave the program up for not answering and the same program still holds the
    // window's names: it is taken back when its data copies come again, not looked for meanwhile.
    bool WaitingForItsAnswer();
    void Forget();

    // (0, main window), (3, 0), (1, 0); false when the window is not found or did not answer.
    bool SendLinkSequence(uint64_t mainWindow);
    // (2, 0), (4, 0), (5, 0).
    void SendShutdownSequence();
    // Data copy 10: R, G, B of the current style (a green of 0 goes as 1). Only to a known window.
    bool SendStyle(uint64_t mainWindow, const AudioLightInfo& info);

private:
    bool SendControl(uint64_t code, int64_t lParam);
    void NoteFailure(const std::string& what);

    CMessageBus* bus_;
    std::vector<std::string> command_;
    uint64_t captureWindow_ = 0;
    std::string captureConnection_;
    std::string unansweredConnection_;  // the program given up after a time-out
};

// The style record's colour: components as stored, except a green of 0, which goes as 1.
std::array<uint32_t, 3> StyleColourToSend(const AudioLightInfo& info);
