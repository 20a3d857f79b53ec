/*
 * Drives the capture program over the message bus. StartProgram launches it, FindCaptureWindow
 * records its window handle together with the bus connection owning its names, and the Send
 * methods talk only to that window. A send that fails moves the connection into
 * unansweredConnection_ and clears the window, so later sends do nothing until FindCaptureWindow
 * succeeds again. StillLinked and WaitingForItsAnswer let the caller tell these states apart by
 * asking the bus only for name owners.
 */
#include "app/music/CaptureLink.h"

#include <QProcess>
#include <QStringList>

#include "platform/capture/CaptureProtocol.h"
#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "platform/bus/MessageBus.h"

using namespace capture;

std::array<uint32_t, 3> StyleColourToSend(const AudioLightInfo& info) {
    const auto& colour = info.Colour();
    // Example: a stored colour of {9, 0, 0} goes out as {9, 1, 0}; red and blue are sent
    // unchanged.
    return {colour[0], colour[1] == 0 ? 1u : colour[1], colour[2]};
}

bool CAudioCaptureLink::StartProgram() {
    std::vector<std::string> argv = command_;
    // With no command set, the default program starts with no arguments; otherwise argv[0] is the
    // program and the rest are its arguments.
    if (argv.empty()) argv.push_back(ProgramFolder() + kProgramName);
    QStringList arguments;
    for (size_t i = 1; i < argv.size(); ++i) arguments << QString::fromStdString(argv[i]);
    // Detached: the window never waits for it, and it leaves no child behind when it ends.
    const bool started = QProcess::startDetached(QString::fromStdString(argv[0]), arguments);
    DebugOutput(std::string("music: ") + (started ? "started " : "cannot start ") + argv[0]);
    return started;
}

uint64_t CAudioCaptureLink::FindCaptureWindow() {
    // The link is cleared first, so every early return leaves no window known.
    captureWindow_ = 0;
    captureConnection_.clear();
    if (!bus_ || !bus_->Running()) return 0;
    const uint64_t found = bus_->FindWindow(WindowClass(), WindowTitle(), kCaptureFindTimeoutMs);
    if (!found) return 0;
    // The capture program holds its names on one connection; the data copies must come over it.
    const std::string owner = bus_->OwnerOfName(ClassBusName(WindowClass()), kCaptureFindTimeoutMs);
    // The class, title and handle names must all have the same non-empty owner; a window whose
    // names are split over connections is not linked.
    if (owner.empty() || owner != bus_->OwnerOfName(TitleBusName(WindowTitle()), kCaptureFindTimeoutMs) ||
        owner != bus_->OwnerOfName(HandleBusName(found), kCaptureFindTimeoutMs)) {
        DebugOutput("music: the capture window's names belong to different programs; not linked");
        return 0;
    }
    captureWindow_ = found;
    captureConnection_ = owner;
    // Finding the window again ends the given-up state.
    unansweredConnection_.clear();
    return captureWindow_;
}

void CAudioCaptureLink::Forget() {
    captureWindow_ = 0;
    captureConnection_.clear();
    unansweredConnection_.clear();
}

bool CAudioCaptureLink::StillLinked() {
    if (!captureWindow_ || !bus_) return false;
    // A handle name that now has another owner, or none, counts as not linked.
    return bus_->OwnerOfName(HandleBusName(captureWindow_), kCaptureFindTimeoutMs) == captureConnection_;
}

bool CAudioCaptureLink::WaitingForItsAnswer() {
    if (unansweredConnection_.empty() || !bus_) return false;
    if (bus_->OwnerOfName(ClassBusName(WindowClass()), kCaptureFindTimeoutMs) == unansweredConnection_) return true;
    unansweredConnection_.clear();  // another program (or none) holds the names now
    return false;
}

void CAudioCaptureLink::NoteFailure(const std::string& what) {
    // Given up until the window is found again, so a hung program costs one time-out.
    DebugOutput("music: the capture program did not answer " + what);
    // The connection is remembered before it is cleared, so WaitingForItsAnswer can later check
    // whether that same program still holds the names.
    unansweredConnection_ = captureConnection_;
    captureWindow_ = 0;
    captureConnection_.clear();
}

bool CAudioCaptureLink::SendControl(uint64_t code, int64_t lParam) {
    if (!captureWindow_) return false;
    BusStatus status = BusStatus::Ok;
    const auto answer = bus_->SendMessageTo(BusTarget::ByHandle(captureWindow_), kControlMessage, code, lParam,
                                            kCaptureControlTimeoutMs, &status);
    // Any answer counts as success; its value is not read.
    if (answer) return true;
    NoteFailure("control code " + std::to_string(code) + " (" + BusStatusText(status) + ")");
    return false;
}

bool CAudioCaptureLink::SendLinkSequence(uint64_t mainWindow) {
    if (!FindCaptureWindow()) return false;
    // The && chain stops at the first failed send, and that failure has already cleared the
    // window, so the rest of the sequence is not sent.
    return SendControl(kLink, static_cast<int64_t>(mainWindow)) && SendControl(kResetAnalysis, 0) &&
           SendControl(kStartSending, 0);
}

void CAudioCaptureLink::SendShutdownSequence() {
    if (!FindCaptureWindow()) return;
    // The result is ignored: shutdown goes on whether or not the program answers.
    SendControl(kStopSending, 0) && SendControl(kCloseInput, 0) && SendControl(kQuit, 0);
}

bool CAudioCaptureLink::SendStyle(uint64_t mainWindow, const AudioLightInfo& info) {
    // No lookup happens here, so a style reaches only a window already found; LinkCapture sends it
    // again after each link.
    if (!captureWindow_ || !bus_) return false;
    const auto colour = StyleColourToSend(info);
    const auto record = StyleRecord(colour[0], colour[1], colour[2]);
    const BusAnswer answer = bus_->CopyDataTo(BusTarget::ByHandle(captureWindow_), mainWindow, kStyleDataId, record,
                                              kCaptureStyleTimeoutMs);
    if (answer.status == BusStatus::Ok) return true;
    NoteFailure(std::string("the style (") + BusStatusText(answer.status) + ")");
    return false;
}
