/*
 * Computes the lighting frames of the lit accessories and runs the worker thread that produces and
 * streams them. Every effect method takes stateLock_, writes frame_ and calls MarkFrameChanged.
 * The setters (SetUserFrames, EnterEffect, SetExternalFrames) change state and then call Wake,
 * which makes the worker re-check its conditions at once instead of finishing its sleep. The
 * worker sleeps with no time limit while the link is closed or paused, or while no stream, picture
 * or shared lighting takes frames. Otherwise it renders the current effect, streams it and sleeps
 * until the next frame is due.
 */
#include "engines/headset/AccessoryLightRenderer.h"

#include <algorithm>

#include "engines/lighting/LightingTables.h"
#include "platform/DebugOutput.h"

using namespace lighting;

namespace {

// 96 entries, the 48 rising values followed by the same values falling, so one breath cycle uses
// indexes 0..95.
constexpr std::array<uint8_t, 96> kAccessoryBreath = Mirrored(kAccessoryBreathRise);
// Fixed pass time for the user-frame effects, which do not follow the speed table.
constexpr uint32_t kUserFramePassMs = 20;
// Zone pairs of effect 7, by position.
constexpr std::array<std::array<uint8_t, 2>, 7> kZonePairs = {{{1, 14}, {2, 13}, {3, 12}, {4, 11}, {5, 10}, {6, 9}, {7, 8}}};

}  // namespace

CAccessoryLightRenderer::CAccessoryLightRenderer(WaveStyle style) : style_(style) {}

CAccessoryLightRenderer::~CAccessoryLightRenderer() { StopPreview(); }

// Multi-colour spreads the 192-entry spectrum along the zones. Headset zones sit 16 entries apart
// and pad zones 7 apart, e.g. headset phase 10 gives zone 0 index 11, zone 1 index 27, zone 2
// index 43. Single colour instead spreads the 96-step breath curve over the zones: 10 apart with
// the phase moving by 3 on the headset, 7 apart with the phase moving by 1 on the pad.
void CAccessoryLightRenderer::RenderWave() {
    CriticalSectionLock lock(stateLock_);
    const size_t zones = frame_.Count();
    const uint8_t brightness = Level();
    if (MultiColour()) {
        effectPhase_ = StepPhase(Direction(), 192, effectPhase_, 1);
        const unsigned step = style_ == WaveStyle::Headset ? 16 : 7;
        unsigned i = (effectPhase_ + 1u) % 192u;
        for (size_t z = 0; z < zones; ++z, i = (i + step) % 192u) SetPoint(z, Spectrum(i), brightness);
    } else {
        const bool headset = style_ == WaveStyle::Headset;
        effectPhase_ = StepPhase(Direction(), 96, effectPhase_, headset ? 3 : 1);
        const unsigned step = headset ? 10 : 7;
        // The headset reads the phase directly and the pad reads one entry ahead; e.g. pad phase
        // 95 gives zone 0 index 0 and zone 1 index 7.
        unsigned i = headset ? effectPhase_ % 96u : (effectPhase_ + 1u) % 96u;
        for (size_t z = 0; z < zones; ++z, i = (i + step) % 96u)
            SetPoint(z, StateColour(), Scale(brightness, kAccessoryBreath[i]));
    }
    MarkFrameChanged();
}

void CAccessoryLightRenderer::TriggerAllZones() {
    CriticalSectionLock lock(stateLock_);
    // Capped at kReactiveColumns so that columnPattern_ and intensity_ are never indexed past
    // their reactive columns.
    const size_t zones = std::min(frame_.Count(), kReactiveColumns);
    for (size_t z = 0; z < zones; ++z) {
        if (columnPattern_[z]) intensity_[z] = 255;
    }
}

void CAccessoryLightRenderer::RenderZonesFromLevels(bool pairs) {
    CriticalSectionLock lock(stateLock_);
    effectPhase_ = StepPhase(Direction(), 192, effectPhase_, 1);
    // The levels are re-lit and moved only on every third frame; the two frames in between only
    // render them through StepReactive.
    if (++frameCounter_ % 3 == 0) {
        TriggerAllZones();
        if (pairs) {
            // Only the first eight levels travel.
            auto first = columnPattern_.begin(), last = columnPattern_.begin() + 8;
            // Pairs mode rotates just the first eight entries, so a single lit entry wraps within
            // them. Direction true moves each entry one place later: [1,0,0,0,0,0,0,0] becomes
            // [0,1,0,0,0,0,0,0]. Direction false moves each entry one place earlier, so the same
            // start becomes [0,0,0,0,0,0,0,1].
            if (Direction())
                std::rotate(first, last - 1, last);
            else
                std::rotate(first, first + 1, last);
        } else {
            RotateColumns(Direction());
        }
    }
    const Rgb colour = MultiColour() ? Spectrum(effectPhase_ + 12u) : StateColour();
    const uint8_t brightness = Level();
    const size_t zones = frame_.Count();
    if (pairs) {
        // Level s sets both zones of pair s, e.g. level 0 lights zones 1 and 14. Zones at or past
        // the frame's count are skipped.
        for (size_t s = 0; s < kZonePairs.size(); ++s) {
            const uint8_t level = Scale(brightness, StepReactive(s, 0));
            for (uint8_t zone : kZonePairs[s])
                if (zone < zones) SetPoint(zone, colour, level);
        }
    } else {
        for (size_t z = 0; z < zones && z < kReactiveColumns; ++z) SetPoint(z, colour, Scale(brightness, StepReactive(z, 0)));
    }
    MarkFrameChanged();
}

void CAccessoryLightRenderer::RenderRunningPairs() { RenderZonesFromLevels(true); }
void CAccessoryLightRenderer::RenderRunningZones() { RenderZonesFromLevels(false); }

void CAccessoryLightRenderer::SetUserFrames(const std::vector<LedEffectFrame>& frames) {
    {
        CriticalSectionLock lock(stateLock_);
        userFrames_ = frames;
        userIndex_ = 0;
        userStarted_ = false;
    }
    Wake();
}

void CAccessoryLightRenderer::StepUserFrames() {
    CriticalSectionLock lock(stateLock_);
    if (userFrames_.empty()) {
        frame_.Clear();
        MarkFrameChanged();
        return;
    }
    const uint32_t now = Now();
    // The first step only stamps the start time. Later steps move to the next frame once the
    // current one has been shown for its Time. A Time of 0 or less counts as 1. The unsigned
    // difference stays correct when Now wraps around.
    if (!userStarted_) {
        userStarted_ = true;
        userShownAt_ = now;
    } else if (now - userShownAt_ >= static_cast<uint32_t>(std::max<int32_t>(userFrames_[userIndex_].Time, 1))) {
        userIndex_ = (userIndex_ + 1) % userFrames_.size();
        userShownAt_ = now;
    }
    const LedEffectFrame& entry = userFrames_[userIndex_ % userFrames_.size()];
    const Rgb colour{entry.red, entry.green, entry.blue};
    // A frame whose LEDREGMode is 8 shows black at its brightness; any other frame fills every
    // zone with its colour.
    frame_.Fill(LightRecord::Of(entry.LEDREGMode == 8 ? Rgb{} : colour, BrightnessLevel(entry.LEDBrightness)));
    MarkFrameChanged();
}

void CAccessoryLightRenderer::EnterEffect(uint8_t effect) {
    CriticalSectionLock lock(stateLock_);
    effectPhase_ = 0;
    frameCounter_ = 0;
    userStarted_ = false;
    userIndex_ = 0;
    // Effects 6 and 7 start from a cleared pattern with one lit level in column 0.
    if (effect == 6 || effect == 7) {
        // One lit level travels along the zones.
        ClearReactive();
        columnPattern_[0] = 1;
    }
    Wake();
}

bool CAccessoryLightRenderer::AnimatesEveryPass() const {
    const uint8_t effect = StateByte(kStateEffect);
    // Effects 5 and 9 and above are the user frames, which are timed by their own Time values.
    return effect == 5 || effect >= 9;
}

uint32_t CAccessoryLightRenderer::FrameSteps() const {
    const uint8_t speed = StateByte(kStateSpeed);
    // Speeds past the table use its last entry: speed 7 gives 7 steps, i.e. 14 ms at kPassMs 2,
    // while speed 0 gives 56 ms.
    return kAccessoryFrameSteps[speed < kAccessoryFrameSteps.size() ? speed : kAccessoryFrameSteps.size() - 1];
}

void CAccessoryLightRenderer::RenderCurrentEffect() {
    switch (StateByte(kStateEffect)) {
    case 0: RenderWave(); break;
    case 1: RenderSpectrum(); break;
    case 2: RenderBreathCycle(); break;
    case 3: RenderStatic(); break;
    case 4: RenderBlink(); break;
    case 6: RenderRunningZones(); break;
    case 7: RenderRunningPairs(); break;
    case 8: RenderOff(); break;
    // Effects 5 and 9 and above reach the default branch. StepUserFrames marks the frame itself,
    // so this branch returns.
    default: StepUserFrames(); return;
    }
    MarkFrameChanged();
}

void CAccessoryLightRenderer::SetExternalFrames(bool on) {
    externalFrames_.store(on);
    Wake();
}

void CAccessoryLightRenderer::StartPreview(PreviewLink link) {
    // The link is moved into the worker's lambda, so the callbacks live as long as the thread.
    thread_.Start(this, [this, link = std::move(link)](const WorkerArgs& args) {
        RunPreview(args, link);
        DebugOutput(kPreviewThreadExitLine);
    }, kPreviewThreadStopMs);
}

void CAccessoryLightRenderer::StopPreview() {
    // Also called by the destructor, so the worker is stopped before the members it uses are
    // destroyed.
    if (thread_.Running()) thread_.Stop(kPreviewThreadStopMs);
}

// Sleeps until the next frame of the current effect and speed is due, a setting or a consumer
// changes (the wake event), or a stop; computes no frame that nobody takes.
void CAccessoryLightRenderer::RunPreview(const WorkerArgs& args, const PreviewLink& link) {
    for (;;) {
        // An unset connected callback counts as a closed link; an unset paused callback counts as
        // not paused.
        const bool linkOpen = link.connected && link.connected() && !(link.paused && link.paused());
        const bool streams = link.streaming && link.streaming();
        // A closed or paused link, or frames nobody takes: asleep until something changes.
        if (!linkOpen || (!streams && !IsFrameConsumed(FrameConsumer::Picture) &&
                          !IsFrameConsumed(FrameConsumer::SharedLighting))) {
            // A false return from WorkerSleep is the stop request and ends the thread.
            if (!WorkerSleep(args, WakeEvent(), INFINITE)) return;
            continue;
        }
        if (externalFrames_.load()) {
            if (streams && link.stream) link.stream();
            // The thread streams the latest external frame, waits kExternalFrameMs, then sleeps
            // until the next Wake, so at most one frame goes out per 5 ms.
            if (!WorkerPause(args, kExternalFrameMs) || !WorkerSleep(args, WakeEvent(), INFINITE)) return;
            continue;
        }
        RenderCurrentEffect();
        framesRendered_.fetch_add(1);
        if (streams && link.stream) link.stream();
        // User frames run on the fixed 20 ms pass; every other effect waits its speed's counter
        // steps times kPassMs.
        const uint32_t due = AnimatesEveryPass() ? kUserFramePassMs : FrameSteps() * kPassMs;
        if (!WorkerSleep(args, WakeEvent(), due)) return;
    }
}
