/*
 * Runs the keyboard's software lighting on a worker thread that loops over passes. Each pass
 * counts 2 ms ticks, runs the current effect's render operation from the effect table once its
 * speed wait is over, lays the area overlays over the frame, and marks the frame changed only when
 * some word differs from the last marked copy. While no consumer wants frames, the thread sleeps
 * on the wake event; when one returns, CatchUp moves the effect on by the idle time. For effects
 * 26 and 27 it also streams device frames through the link every kStreamIntervalMs. State under
 * stateLock_ is shared by the thread, the effect entry operations and the inspection accessors;
 * code that needs both locks takes the area lock before the state lock.
 */
#include "engines/lighting/KeyboardLightRenderer.h"

#include <algorithm>

#include "engines/lighting/KeyboardEffectTable.h"
#include "engines/lighting/LightingTables.h"
#include "platform/DebugOutput.h"
#include "platform/Time.h"

using namespace lighting;

// A null shared object falls back to the process-wide one; the default random source is a
// minstd_rand seeded once from random_device.
CKeyboardLightRenderer::CKeyboardLightRenderer(uint16_t productId, CKeyboardLightingShared* shared)
    : geometry_(&GeometryForProduct(productId)),
      shared_(shared ? shared : &CKeyboardLightingShared::ProcessWide()),
      defaultRandom_(std::random_device{}()) {
    random_ = [this] { return uint32_t(defaultRandom_()); };
    SetLightCount(kPoints);
}

CKeyboardLightRenderer::~CKeyboardLightRenderer() { StopLightingThread(); }

void CKeyboardLightRenderer::SetProductId(uint16_t productId) {
    CriticalSectionLock lock(stateLock_);
    // The geometry pointer is swapped under the state lock, so a render step in progress finishes
    // with the old model's tables.
    geometry_ = &GeometryForProduct(productId);
}

void CKeyboardLightRenderer::SetRandomSource(RandomSource source) {
    CriticalSectionLock lock(stateLock_);
    // An empty source restores the default generator rather than leaving random_ empty.
    random_ = source ? std::move(source) : RandomSource([this] { return uint32_t(defaultRandom_()); });
}

void CKeyboardLightRenderer::SetKeyMaps(const std::map<int, int>& keyToPosition,
                                        const std::map<int, int>& keyToLight, size_t deviceKeyCount) {
    CriticalSectionLock lock(stateLock_);
    keyToPosition_ = keyToPosition;
    keyToLight_ = keyToLight;
    // DeviceFrame uses this count N and sends 3 × N bytes.
    deviceKeyCount_ = deviceKeyCount;
}

// ---- lighting thread ----

void CKeyboardLightRenderer::StartLightingThread(LightingThreadLink link) {
    {
        CriticalSectionLock lock(stateLock_);
        // Restarts the tick count so the first pass does not count the time since construction as
        // due steps.
        tickStart_ = Now();
        ticks_ = 0;
    }
    thread_.Start(this, [this, link = std::move(link)](const WorkerArgs& args) {
        RunLightingThread(args, link);
        // Whatever way the body returns, IsStreaming reads false afterwards.
        streaming_.store(false);
        DebugOutput(kLightingThreadExitLine);
    }, kLightingThreadStopMs);
}

// The thread sleeps until its next due moment: the next render step of the current effect and
// speed, the next streamed frame, a change of settings or consumers (the wake event), or a stop.
// With nobody consuming the frames it computes none and sleeps until woken.
void CKeyboardLightRenderer::RunLightingThread(const WorkerArgs& args, const LightingThreadLink& link) {
    // idleSince records when consumers went away, so the catch-up on their return covers the whole
    // gap.
    bool idle = false;
    uint32_t idleSince = 0;
    uint32_t nextStream = Now();
    for (;;) {
        // A closed or paused link: asleep until the link changes (its watcher wakes the renderer).
        if (!link.connected || !link.connected() || (link.streamPaused && link.streamPaused())) {
            streaming_.store(false, std::memory_order_relaxed);
            // WorkerSleep returns false on a stop request, and every sleep in the loop then ends
            // the thread.
            if (!WorkerSleep(args, WakeEvent(), INFINITE)) return;
            continue;
        }
        // Streaming needs a stream callback, a streamTarget that exists and answers true, and
        // effect 26 or 27.
        const bool streams = link.stream && link.streamTarget && link.streamTarget() && StreamsCurrentEffect();
        streaming_.store(streams, std::memory_order_relaxed);
        const bool consumed = streams || IsFrameConsumed(FrameConsumer::Picture) ||
                              IsFrameConsumed(FrameConsumer::SharedLighting);
        // Only a pulling picture looks: it asks for each frame it shows, so the steps between its
        // frames are made together when it asks.
        const bool pulled = !streams && picturePulls_.load() && !IsFrameConsumed(FrameConsumer::SharedLighting) &&
                            StepsByTicks();
        uint32_t now = Now();
        if (!consumed) {
            if (!idle) idleSince = now;
            idle = true;
            if (!WorkerSleep(args, WakeEvent(), INFINITE)) return;
            continue;
        }
        if (idle) {
            idle = false;
            // Steps the effect by the idle time and restarts the stream cadence at now, so no
            // backlog of frames goes out.
            CatchUp(now - idleSince, now);
            nextStream = now;
        }
        // A thread that slept past several 2 ms ticks is credited with them before the pass.
        CountTicksBefore(now);
        LightingPass(now, pulled);
        if (streams && int32_t(now - nextStream) >= 0) {
            // A late frame does not make the following ones come faster.
            nextStream = int32_t(now - nextStream) >= int32_t(kStreamIntervalMs) ? now + kStreamIntervalMs
                                                                                 : nextStream + kStreamIntervalMs;
            if (link.stream(DeviceFrame()) != 1) {
                streaming_.store(false, std::memory_order_relaxed);  // nothing streams in the pause
                // After a failed send, the thread waits kFailedPushPauseMs and restarts the
                // cadence from the moment it resumes.
                if (!WorkerPause(args, kFailedPushPauseMs)) return;
                nextStream = Now();
            }
        }
        now = Now();
        // A pulled picture wakes the thread through PullPictureFrame, so the thread can sleep
        // without limit between requests.
        uint32_t delay = pulled ? INFINITE : NextPassDelay(now);
        // The signed difference keeps a nextStream already past, or across the 32-bit wrap, at a
        // delay of 0.
        if (streams) delay = std::min(delay, int32_t(nextStream - now) > 0 ? nextStream - now : 0u);
        if (!WorkerSleep(args, WakeEvent(), delay)) return;
    }
}

WorkerStopOutcome CKeyboardLightRenderer::StopLightingThread() { return thread_.Stop(kLightingThreadStopMs); }

void CKeyboardLightRenderer::LightingPass(uint32_t now, bool allDueSteps) {
    // While shared lighting owns the buffer, the pass does nothing: no step, no overlay and no
    // change mark.
    if (sharedLighting_.load()) return;
    {
        CriticalSectionLock lock(stateLock_);
        if (now - tickStart_ >= 2) {
            tickStart_ = now;
            ++ticks_;
        }
        // Effect codes without a table entry are played by the user effect player.
        const EffectEntry* entry = FindEffect(CurrentEffect());
        if (!entry) {
            PlayUserEffect(now);
        } else if (const uint32_t wait = SpeedTicks(entry->speedRow, StateByte(kStateSpeed)); ticks_ >= wait) {
            // The effects come round every kCatchUpCycle steps.
            const uint32_t steps = allDueSteps && wait > 0 ? ticks_ / wait % kCatchUpCycle : 1;
            for (uint32_t i = 0; i < steps; ++i) (this->*entry->render)();
            ticks_ = allDueSteps && wait > 0 ? ticks_ % wait : 0;
        }
    }
    // Outside the state lock: the UI thread takes the area lock before the state lock.
    RunAreaOverlays(now);
    // A pass that leaves the frame as it was (a static colour, music without input) gives the
    // picture nothing new to show.
    bool changed = markedFrame_.size() != frame_.Count();
    // A change of frame size counts as a change even when the common words match.
    markedFrame_.resize(frame_.Count());
    for (size_t i = 0; i < markedFrame_.size(); ++i) {
        const uint32_t word = frame_.Get(i);
        changed = changed || word != markedFrame_[i];
        markedFrame_[i] = word;
    }
    if (changed) MarkFrameChanged();
}

void CKeyboardLightRenderer::CountTicksBefore(uint32_t now) {
    CriticalSectionLock lock(stateLock_);
    // As if a pass had counted a tick each time 2 ms were over, leaving the last 1 or 2 ms to this
    // pass.
    const uint32_t elapsed = now - tickStart_;
    if (int32_t(elapsed) <= 2) return;
    // Example: with tickStart_ 100 and now 107, elapsed is 7, so 3 ticks are credited and
    // tickStart_ moves to 106, leaving 1 ms for the pass. An elapsed time of 2 or less, or a now
    // before tickStart_, is left to the pass.
    const uint32_t ticks = (elapsed - 1) / 2;
    tickStart_ += 2 * ticks;
    ticks_ += ticks;
}

bool CKeyboardLightRenderer::StepsByTicks() const {
    // Overlays that animate need every pass, so their steps cannot be batched.
    if (sharedLighting_.load() || AreaOverlaysAnimate()) return false;
    CriticalSectionLock lock(stateLock_);
    const EffectEntry* entry = FindEffect(CurrentEffect());
    return entry && SpeedTicks(entry->speedRow, StateByte(kStateSpeed)) > 0;
}

bool CKeyboardLightRenderer::AreaOverlaysAnimate() const {
    CriticalSectionLock area(areaLock_);
    return std::any_of(areaLights_.begin(), areaLights_.end(), [](const LightListEntry& e) {
        // Mode 2 always animates; modes 0 and 3 animate only for entries marked present.
        return e.LEDREGMode == 2 || ((e.LEDREGMode == 0 || e.LEDREGMode == 3) && e.present);
    });
}

uint32_t CKeyboardLightRenderer::NextPassDelay(uint32_t now) {
    if (sharedLighting_.load()) return INFINITE;
    // Breathing, blinking and spectrum overlays step on every pass.
    if (AreaOverlaysAnimate()) return 1;
    CriticalSectionLock lock(stateLock_);
    const EffectEntry* entry = FindEffect(CurrentEffect());
    if (!entry) return 1;  // the user effect player counts passes
    const uint32_t wait = SpeedTicks(entry->speedRow, StateByte(kStateSpeed));
    if (wait == 0) return 1;
    if (ticks_ >= wait) return 0;
    // Example: with tickStart_ 100, wait 4 and ticks_ 1, three more ticks make the step due at
    // 106, so now 103 gives a delay of 3.
    const uint32_t due = tickStart_ + 2 * (wait - ticks_);
    return int32_t(due - now) > 0 ? due - now : 0;
}

void CKeyboardLightRenderer::CatchUp(uint32_t elapsedMs, uint32_t now) {
    CriticalSectionLock lock(stateLock_);
    const EffectEntry* entry = FindEffect(CurrentEffect());
    if (entry && !sharedLighting_.load()) {
        const uint32_t wait = SpeedTicks(entry->speedRow, StateByte(kStateSpeed));
        // Example: 1000 ms idle at a wait of 5 ticks (10 ms) gives 100 steps; a wait of 0 gives
        // one step per millisecond. The modulo drops whole cycles, which leave the effect where it
        // was.
        const uint32_t steps = (elapsedMs / (wait ? 2 * wait : 1)) % kCatchUpCycle;
        for (uint32_t i = 0; i < steps; ++i) (this->*entry->render)();
    }
    // The tick count restarts even when no effect entry exists or lighting is shared.
    tickStart_ = now;
    ticks_ = 0;
}

bool CKeyboardLightRenderer::StreamsCurrentEffect() const {
    const uint8_t effect = CurrentEffect();
    // Only these two effects are streamed frame by frame; PushFrame and the lighting thread both
    // check this.
    return effect == 26 || effect == 27;
}

DeviceLightFrame CKeyboardLightRenderer::DeviceFrame() const {
    CriticalSectionLock lock(stateLock_);
    return BuildKeyFrame(frame_, keyToLight_, deviceKeyCount_, deviceKeyCount_ * 3, true);
}

// ---- effect changes ----

void CKeyboardLightRenderer::ResetEffectState() {
    CriticalSectionLock lock(stateLock_);
    effectPhase_ = 0;
    stepCounter_ = 0;
    // Twinkle phases and held flags are not cleared here.
    intensity_.fill(0);
    colourIndexes_.fill(0);
    reactionStates_.fill(0);
    for (auto& set : columns_) set.fill(0);
    ClearAudioState();
}

void CKeyboardLightRenderer::EnterEffect(uint8_t effect) {
    CriticalSectionLock lock(stateLock_);
    ResetEffectState();
    // Effects without their own entry operation share EnterDefault.
    switch (effect) {
        case 13: EnterSideWave(); break;
        case 15: EnterBreathKeys(); break;
        case 16: EnterSideRipple(); break;
        case 22: EnterTwinkle(); break;
        default: EnterDefault(); break;  // effect 20 loads its custom colours in the engine first
    }
}

void CKeyboardLightRenderer::RestartEffectPhase() {
    CriticalSectionLock area(areaLock_);
    CriticalSectionLock state(stateLock_);
    // The sweep, effect 32, also restarts its colour indexes from 0.
    if (CurrentEffect() == 32) colourIndexes_.fill(0);
    effectPhase_ = 0;
}

void CKeyboardLightRenderer::SetUserEffectFrames(const std::vector<LedEffectFrame>& frames) {
    // The user frames are guarded by the effect lock, not stateLock_, as UserFrameIndex is.
    CriticalSectionLock lock(EffectLock());
    userFrames_ = frames;
    userFrameIndex_ = 0;
}

// ---- frame push ----

DeviceLightFrame CKeyboardLightRenderer::CustomColourFrame() const {
    CriticalSectionLock lock(stateLock_);
    // Covers all kPoints lights and is sized by the key-to-light map, unlike DeviceFrame, which
    // uses the device's key count.
    return BuildKeyFrame(frame_, keyToLight_, kPoints, 3 * keyToLight_.size(), false);
}

int CKeyboardLightRenderer::PushFrame(ILightFrameSink& sink, const FramePushContext& context) {
    // With lighting disabled, neither the page nor the device is touched, and the call still
    // reports 1.
    if (!LightingEnabled()) return 1;
    for (size_t i = 0; context.showOnPage && i < frame_.Count(); ++i) {
        if (!sink.LightButtonExists(i)) continue;
        // Only visible buttons on function page 1 show the frame colour; every other existing
        // button is shown off.
        if (sink.LightButtonVisible(i) && context.functionPage == 1) {
            const LightRecord record = frame_.Record(i);
            sink.ShowLightButton(i, ButtonColour(record), record.factor, true);
        } else {
            sink.ShowLightButton(i, 0, 0, false);
        }
    }
    // Nothing is streamed through the receiver or for non-streamed effects, and that case reports
    // 1 as well.
    if (context.throughReceiver || !context.toDevice || !StreamsCurrentEffect()) return 1;
    const DeviceLightFrame out = DeviceFrame();
    return sink.StreamLightFrame(out.bytes.data(), out.length);
}

// ---- shared helpers of the renderers ----

Rgb CKeyboardLightRenderer::PointColour(size_t point) const {
    // The modulo keeps an out-of-range point inside the colour index table.
    return MultiColour() ? Spectrum(colourIndexes_[point % kPoints]) : StateColour();
}

void CKeyboardLightRenderer::ShowByIntensity(size_t point) {
    ShowPoint(point, PointColour(point), Scale(Level(), intensity_[point % kPoints]));
}

// Colour indexes lie in 0 to 191.
uint8_t CKeyboardLightRenderer::RandomColourIndex() { return uint8_t(random_() % 192); }

void CKeyboardLightRenderer::LightPoint(size_t point) {
    if (point >= kPoints) return;
    intensity_[point] = 255;
    if (MultiColour()) colourIndexes_[point] = RandomColourIndex();
}

void CKeyboardLightRenderer::DecayAndShow(size_t point, unsigned style) {
    if (point >= kPoints) return;
    StepReactive(point, style);
    ShowByIntensity(point);
}

// Scans the shared column map column by column, not the model's second column map.
bool CKeyboardLightRenderer::FindCell(size_t point, CellRef& cell) {
    for (size_t c = 0; c < kMapColumns; ++c) {
        for (size_t r = 0; r < kMapRows; ++r) {
            if (kColumnMap[c][r] == point) {
                cell = {int(c), int(r)};
                return true;
            }
        }
    }
    return false;
}

uint8_t CKeyboardLightRenderer::FindKeyByLight(unsigned point) const {
    CriticalSectionLock lock(stateLock_);
    // A point in the model's point list maps to itself; any other point, or one of 256 or more,
    // gives kNoPoint.
    return point < 256 && geometry_->inPointList[point] ? uint8_t(point) : kNoPoint;
}

// ---- inspection ----

uint8_t CKeyboardLightRenderer::PointColourIndex(size_t point) const {
    // These accessors read 0 for out-of-range points or columns, and the setters ignore them.
    CriticalSectionLock lock(stateLock_);
    return point < kPoints ? colourIndexes_[point] : 0;
}

void CKeyboardLightRenderer::SetPointColourIndex(size_t point, uint8_t value) {
    CriticalSectionLock lock(stateLock_);
    if (point < kPoints) colourIndexes_[point] = value;
}

uint8_t CKeyboardLightRenderer::TwinklePhase(size_t point) const {
    CriticalSectionLock lock(stateLock_);
    return point < kPoints ? twinklePhases_[point] : 0;
}

uint8_t CKeyboardLightRenderer::ReactionState(size_t point) const {
    CriticalSectionLock lock(stateLock_);
    return point < kPoints ? reactionStates_[point] : 0;
}

uint8_t CKeyboardLightRenderer::HeldFlag(size_t point) const {
    CriticalSectionLock lock(stateLock_);
    return point < kPoints ? heldFlags_[point] : 0;
}

uint8_t CKeyboardLightRenderer::ColumnBits(ColumnSet set, size_t column) const {
    CriticalSectionLock lock(stateLock_);
    return column < kMapColumns ? columns_[set][column] : 0;
}

void CKeyboardLightRenderer::SetColumnBits(ColumnSet set, size_t column, uint8_t bits) {
    CriticalSectionLock lock(stateLock_);
    if (column < kMapColumns) columns_[set][column] = bits;
}

uint8_t CKeyboardLightRenderer::StepCounter() const {
    CriticalSectionLock lock(stateLock_);
    return stepCounter_;
}

uint8_t CKeyboardLightRenderer::BandOffset() const {
    CriticalSectionLock lock(stateLock_);
    return bandOffset_;
}

void CKeyboardLightRenderer::SetEffectPhase(uint8_t phase) {
    CriticalSectionLock lock(stateLock_);
    effectPhase_ = phase;
}

size_t CKeyboardLightRenderer::UserFrameIndex() const {
    CriticalSectionLock lock(EffectLock());
    return userFrameIndex_;
}

std::array<uint8_t, kSpectrumInputBytes> CKeyboardLightRenderer::SpectrumInput() const {
    // The input arrays are copied under the lock, so a caller never sees a half-written feed.
    CriticalSectionLock lock(stateLock_);
    return spectrumInput_;
}

std::array<uint32_t, kColourInputValues> CKeyboardLightRenderer::ColourInput() const {
    CriticalSectionLock lock(stateLock_);
    return colourInput_;
}
