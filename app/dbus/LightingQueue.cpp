/*
 * Merges lighting edits per engine and applies them from a single-shot timer, keeping at least
 * kMinApplyIntervalMs between the end of one Apply to an engine and the next. Add folds an edit
 * into pending_ and schedules. The timer runs ApplyDue, which applies every engine whose interval
 * has passed and schedules again for the rest. Flush applies one engine's waiting edit at once,
 * whatever the interval.
 */
#include "app/dbus/LightingQueue.h"

#include <algorithm>

#include "panels/lighting/LightControlUI.h"

namespace {
template <typename T>
void Take(std::optional<T>& into, const std::optional<T>& from) {
    // A field that the newer edit leaves empty keeps its waiting value.
    if (from) into = from;
}
}  // namespace

CLightingQueue::CLightingQueue(std::function<ScreenSize()> screen, std::function<void()> applied)
    : screen_(std::move(screen)), applied_(std::move(applied)) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { ApplyDue(); });
}

void CLightingQueue::Add(CTorvanelUSBDevice& engine, const LightingEdit& edit) {
    LightingEdit& waiting = pending_[&engine];
    Take(waiting.effect, edit.effect);
    Take(waiting.brightness, edit.brightness);
    Take(waiting.speed, edit.speed);
    Take(waiting.left, edit.left);
    // A colour ends seven-colour cycling unless the same request turns it on again.
    if (edit.colour) waiting.sevenColour.reset();
    Take(waiting.colour, edit.colour);
    // Example: with seven-colour waiting as on, an edit with only a colour clears it; an edit that
    // holds both a colour and seven-colour on sets it again here.
    Take(waiting.sevenColour, edit.sevenColour);
    Schedule();
}

void CLightingQueue::Flush(CTorvanelUSBDevice& engine) {
    auto it = pending_.find(&engine);
    if (it == pending_.end()) return;
    const LightingEdit edit = it->second;
    pending_.erase(it);
    Apply(engine, edit);
}

void CLightingQueue::Apply(CTorvanelUSBDevice& engine, const LightingEdit& edit) {
    CLightControlUI* panel = FindLightingPanel(engine);
    if (!panel) return;
    const ScreenSize screen = screen_();
    ApplyLightingEdit(engine, *panel, edit, screen.width, screen.height);
    // Counted from the end of the write: the window gets the time between two writes.
    lastApply_[&engine].start();
    if (applied_) applied_();
}

void CLightingQueue::ApplyDue() {
    for (auto it = pending_.begin(); it != pending_.end();) {
        // operator[] adds an invalid timer for an engine never applied, and that engine counts as
        // due at once.
        const QElapsedTimer& last = lastApply_[it->first];
        if (last.isValid() && last.elapsed() < kMinApplyIntervalMs) {
            ++it;
            continue;
        }
        CTorvanelUSBDevice* engine = it->first;
        const LightingEdit edit = it->second;
        it = pending_.erase(it);
        Apply(*engine, edit);
    }
    if (!pending_.empty()) Schedule();
}

void CLightingQueue::Schedule() {
    // A running timer is kept; it fires within kMinApplyIntervalMs anyway.
    if (timer_.isActive()) return;
    // The first device due sets the time.
    qint64 wait = kMinApplyIntervalMs;
    for (const auto& [engine, edit] : pending_) {
        const QElapsedTimer& last = lastApply_[engine];
        // Example: an engine last written 10 ms ago waits 6 ms; an engine never written waits 0.
        wait = std::min<qint64>(wait, last.isValid() ? std::max<qint64>(0, kMinApplyIntervalMs - last.elapsed()) : 0);
    }
    timer_.start(static_cast<int>(wait));
}
