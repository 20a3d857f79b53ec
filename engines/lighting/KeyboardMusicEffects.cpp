// Music lighting: the audio input, the seven styles of effect 26 and the audio colour of effect 27.
#include <algorithm>
#include <cstring>

#include "engines/lighting/KeyboardLightRenderer.h"
#include "engines/lighting/LightingTables.h"

using namespace lighting;

namespace {

// Number of spectrum bands every style reads; TakeBands copies exactly this many values and the
// spectrum seeding averages over them.
constexpr size_t kBands = 25;
using Bands = std::array<int32_t, kBands>;

// The level-to-height curve of the styles: 600 for silence, 0 at level 2000. 64-bit, so that no
// band value can overflow it.
constexpr int64_t Height(int32_t v) { return 600 - int64_t(v) * 600 / 2000; }
// Levels above 2000 make Height negative, and those heights come out as 500 rather than 0. For
// example, v = 1000 gives 300 and v = 2500 gives -150, which becomes 500. Negative levels are not
// clamped and give heights above 600.
constexpr int64_t HeightClamped(int32_t v) {
    const int64_t t = Height(v);
    return t < 0 ? 500 : t;
}

// Group values over consecutive bands (from band 0): group sums divided by the divisor, or by
// the group's size when the divisor is 0.
template <size_t N>
std::array<int32_t, N> GroupValues(const Bands& bands, const std::array<size_t, N>& sizes, int64_t divisor) {
    // Value-initialised, so a group of size 0 yields 0 when a divisor is given. With divisor 0 a
    // group of size 0 would divide by zero.
    std::array<int32_t, N> values{};
    // Bands are consumed in order across groups, so the sizes must add up to at most kBands. Bands
    // past the last group are never read.
    size_t band = 0;
    for (size_t g = 0; g < N; ++g) {
        int64_t sum = 0;
        for (size_t i = 0; i < sizes[g]; ++i) sum += bands[band++];
        // Example: style 5's last group (7 bands) with divisor 3 is the seven-band sum over 3, not
        // their mean. With divisor 0 it would be the mean.
        values[g] = int32_t(sum / (divisor ? divisor : int64_t(sizes[g])));
    }
    return values;
}

// Covers bands 0–23; style 5 divides every group sum by 3, whatever the group's size.
constexpr std::array<size_t, 6> kStyle5Groups = {2, 3, 3, 4, 5, 7};
// Also covers bands 0–23; style 6 averages each group over its own size.
constexpr std::array<size_t, 6> kStyle6Groups = {1, 3, 4, 4, 5, 7};

// Returns kNoPoint outside the grid, so the styles can probe neighbours (row - 1, column ± 1)
// without their own bounds checks. A cell inside the map may also hold kNoPoint.
uint8_t CellPoint(int column, int row) {
    if (column < 0 || column >= int(kMapColumns) || row < 0 || row >= int(kMapRows)) return kNoPoint;
    return kColumnMap[size_t(column)][size_t(row)];
}

}  // namespace

// Colours and level of one music frame, read once per frame from the audio-light record and the
// light state.
struct CKeyboardLightRenderer::MusicColours {
    Rgb background;
    Rgb foreground;
    bool sevenColour;
    uint8_t level;
    // The foreground at a colour index: the spectrum with the seven-colour flag.
    Rgb Foreground(unsigned colourIndex) const { return sevenColour ? Spectrum(colourIndex) : foreground; }
};

// Word 0's low byte is the style mode read by RenderMusic, and its upper three bytes are the
// background RGB. Word 1 holds the foreground RGB in its low three bytes and the seven-colour flag
// in its top byte.
CKeyboardLightRenderer::MusicColours CKeyboardLightRenderer::AudioColours() const {
    const auto words = GetAudioLight();
    MusicColours colours{};
    colours.background = {uint8_t(words[0] >> 8), uint8_t(words[0] >> 16), uint8_t(words[0] >> 24)};
    colours.foreground = {uint8_t(words[1]), uint8_t(words[1] >> 8), uint8_t(words[1] >> 16)};
    colours.sevenColour = uint8_t(words[1] >> 24) != 0;
    colours.level = Level();
    return colours;
}

// Copies the bands as raw bytes, so spectrumInput_ must hold at least kBands elements with the
// same 32-bit layout. Clearing makes a frame without fresh input read all zeros, which every curve
// maps to silence.
std::array<int32_t, 25> CKeyboardLightRenderer::TakeBands(bool clearInput) {
    Bands bands{};
    std::memcpy(bands.data(), spectrumInput_.data(), sizeof(bands));
    if (clearInput) spectrumInput_.fill(0);
    return bands;
}

// A neighbour counts as held at intensity 10 or more, the same cutoff below which MusicShow falls
// back to the background.
bool CKeyboardLightRenderer::Holds(int column, int row) const {
    const uint8_t point = CellPoint(column, row);
    return point < kNoPoint && intensity_[point] >= 10;
}

// A lit point is restored to full intensity. An unlit point fades with its remaining intensity, in
// the foreground colour, until it drops under 10 and shows the background.
void CKeyboardLightRenderer::MusicShow(size_t point, bool lit, Rgb foreground, const MusicColours& colours) {
    if (lit) {
        intensity_[point] = 255;
        ShowPoint(point, foreground, Scale(colours.level, 255));
    } else if (intensity_[point] < 10) {
        ShowPoint(point, colours.background, colours.level);
    } else {
        ShowPoint(point, foreground, Scale(colours.level, intensity_[point]));
    }
}

// ---- input ----

void CKeyboardLightRenderer::FeedAudioSpectrum(std::span<const uint8_t> bands, int count) {
    (void)count;  // capped at 500 by the sender; it changes nothing here
    CriticalSectionLock lock(stateLock_);
    // Clearing first leaves zeros in the slots a shorter input does not reach.
    spectrumInput_.fill(0);
    std::copy_n(bands.begin(), std::min(bands.size(), spectrumInput_.size()), spectrumInput_.begin());
    // Only style 2 of effect 26 consumes the spectrum here. For the other styles the input stays
    // for the next frame's TakeBands.
    if (CurrentEffect() != 26 || (GetAudioLight()[0] & 0xFF) != 2) return;

    // Each band's height is computed as in HeightClamped, and scaled levels over 600 give 500.
    // With byte inputs (0–255) the scaled value is at most 76, so heights stay between 524 and
    // 600.
    int64_t sum = 0;
    for (int32_t v : TakeBands(true)) {
        const int64_t scaled = int64_t(v) * 600 / 2000;
        sum += scaled > 600 ? 500 : 600 - scaled;
    }
    // Mean height, 600 at silence.
    const int64_t average = sum / int64_t(kBands);
    bool seed = false;
    {
        CriticalSectionLock shared(shared_->lock);
        // Adds 0 at silence and more as the mean height falls. For example, a mean of 300 adds 25
        // - 12 = 13, so six such frames pass 71 and seed a front.
        shared_->spectrumRunningSum += 25 - average * 25 / 600;
        // Reaching the threshold resets the shared sum, so at most one seed is made per crossing.
        if (shared_->spectrumRunningSum >= 71) {
            shared_->spectrumRunningSum = 0;
            seed = true;
        }
    }
    // Runs after the shared lock is released, still under stateLock_.
    if (seed) ReactColumn(51, 1);
}

void CKeyboardLightRenderer::FeedAudioPeaks(std::span<const uint32_t> values, int count) {
    (void)count;  // capped at 6 by the sender; it changes nothing here
    CriticalSectionLock lock(stateLock_);
    // Zeroed first, so a shorter input leaves the remaining colour slots at 0.
    colourInput_.fill(0);
    std::copy_n(values.begin(), std::min(values.size(), colourInput_.size()), colourInput_.begin());
}

void CKeyboardLightRenderer::ClearAudioState() {
    CriticalSectionLock lock(stateLock_);
    for (size_t i = 0; i < 3; ++i) musicWork_[i].fill(0);
    // Slots 0–2 restart at zero (slot 0 holds style 4's drop latches), while slot 3 restarts at
    // one.
    musicWork_[3].fill(1);
}

// ---- effect 26 and 27 ----

void CKeyboardLightRenderer::RenderMusic() {
    // stateLock_ is recursive, so the styles can take it again inside.
    CriticalSectionLock lock(stateLock_);
    const uint8_t mode = GetAudioLight()[0] & 0xFF;
    switch (mode) {
        case 0: MusicStyle0(); break;
        case 1: MusicStyle1(); break;
        case 2: MusicStyle2(); break;
        case 3: MusicStyle3(); break;
        case 4: MusicStyle4(); break;
        case 5: MusicStyle5(); break;
        case 6: MusicStyle6(); break;
        // Modes above 6 leave the frame as it was.
        default: return;
    }
    if (mode == 2) return;  // draws every point itself
    // Keys that the style's map does not reach show the background, as unlit keys do; they would
    // otherwise keep the last picture of the effect before, lit in silence.
    std::array<bool, kPoints> drawn{};
    // Style 3 reaches its keys through the matrix map. Only lights that FindKeyByLight resolves to
    // a point count as drawn.
    if (mode == 3) {
        for (const auto& row : *kGeometry5062.matrixMap)
            for (uint8_t entry : row)
                if (const uint8_t p = FindKeyByLight(entry); p < kNoPoint) drawn[p] = true;
    } else {
        // The styles draw the grid's columns only, so the extra row shows the background.
        geometry::ForEachGridCell(kColumnMap, [&](size_t, size_t, uint8_t point) { drawn[point] = true; });
    }
    const MusicColours colours = AudioColours();
    for (size_t p = 0; p < kPoints; ++p)
        if (!drawn[p]) ShowPoint(p, colours.background, colours.level);
}

void CKeyboardLightRenderer::RenderAudioColour() {
    CriticalSectionLock lock(stateLock_);
    // Only the first three peak values are used, each truncated to a byte.
    const Rgb colour{uint8_t(colourInput_[0]), uint8_t(colourInput_[1]), uint8_t(colourInput_[2])};
    FillAll(LightRecord::Of(colour, Level()));
}

// Column bars: louder bands light more rows from the bottom.
void CKeyboardLightRenderer::MusicStyle0() {
    CriticalSectionLock lock(stateLock_);
    const MusicColours colours = AudioColours();
    // The colour phase advances one of the 192 spectrum indexes per frame, so the colours move
    // across the columns over time.
    effectPhase_ = StepPhase(Direction(), 192, effectPhase_, 1);
    // The band offset steps once every 31 frames.
    if (++style0Calls_ >= 31) {
        style0Calls_ = 0;
        bandOffset_ = StepPhase(Direction(), kBands, bandOffset_, 1);
    }
    const Bands bands = TakeBands(true);
    unsigned ci = effectPhase_;
    for (int c = 0; c < int(kMapColumns); ++c) {
        // Each column's colour index sits 10 ahead of the one before, so the first column already
        // gets phase + 10.
        ci = (ci + 10) % 192;
        // Rows from firstLit downwards are lit. Silence gives 700 * 6 / 600 = 7, level 1000 gives
        // 400 * 6 / 600 = 4, and level 2000 gives 1.
        const int64_t firstLit = (700 - int64_t(bands[size_t(c)]) * 600 / 2000) * 6 / 600;
        for (int r = 0; r < int(kMapRows); ++r) {
            const uint8_t p = CellPoint(c, r);
            if (p >= kNoPoint) continue;
            // A point decays only in the top row or when the point above is not held, so it keeps
            // its intensity while a held point sits above it.
            if (r == 0 || !Holds(c, r - 1)) MusicDecay(p);
            MusicShow(p, r >= firstLit, colours.Foreground(ci), colours);
        }
    }
}

void CKeyboardLightRenderer::MusicStyle5() {
    CriticalSectionLock lock(stateLock_);
    const MusicColours colours = AudioColours();
    const auto groups = GroupValues(TakeBands(true), kStyle5Groups, 3);
    effectPhase_ = StepPhase(Direction(), 192, effectPhase_, 1);
    bandOffset_ = StepPhase(Direction(), 8, bandOffset_, 1);
    for (int r = 0; r < int(kMapRows); ++r) {
        // Row r takes group 5 - r, so row 0 shows the last group (bands 17–23).
        const int64_t tv = HeightClamped(groups[size_t(5 - r)]);
        unsigned ci = effectPhase_;
        for (int c = 0; c < int(kMapColumns); ++c) {
            ci = (ci + 3) % 192;
            const uint8_t p = CellPoint(c, r);
            if (p >= kNoPoint) continue;
            if (c >= 21 || !Holds(c + 1, r)) MusicDecay(p);
            // A point is lit while c ≤ 23 - (tv + 100) * 23 / 600. At silence (tv = 600) the bound
            // is -3, so nothing is lit. At level 1000 (tv = 300) the bound is 23 - 15 = 8, so
            // columns 0–8 are lit.
            MusicShow(p, !(c > 23 - (tv + 100) * 23 / 600), colours.Foreground(ci), colours);
        }
    }
}

// Never selected: audio modes above 6 draw nothing new.
void CKeyboardLightRenderer::MusicStyle7() {}

// Mirrored rows: bars grow from the middle towards both sides.
void CKeyboardLightRenderer::MusicStyle1() {
    CriticalSectionLock lock(stateLock_);
    const MusicColours colours = AudioColours();
    const Bands bands = TakeBands(true);
    effectPhase_ = StepPhase(Direction(), 192, effectPhase_, 1);
    bandOffset_ = StepPhase(Direction(), kBands, bandOffset_, 1);
    unsigned b = bandOffset_ % kBands;
    for (int r = 0; r < int(kMapRows); ++r) {
        // Each row moves three bands on and wraps past 24. For example, b = 23 becomes 1.
        b = b + 3 > 24 ? b - 22 : b + 3;
        const int64_t tl = HeightClamped(bands[b % kBands]);
        // The right half reads bands 1, 3, 5 and so on by row, so the row count must stay under 13
        // to remain within the 25 bands.
        const int64_t tr = HeightClamped(bands[size_t(1 + 2 * r)]);
        unsigned ci = effectPhase_;
        for (int c = 0; c < int(kMapColumns); ++c) {
            ci = (ci + 7) % 192;
            const uint8_t p = CellPoint(c, r);
            if (p >= kNoPoint) continue;
            bool lit;
            if (c <= 8) {
                if (c == 0 || !Holds(c - 1, r)) MusicDecay(p);
                // The left half (columns 0–8) lights from (tl + 100) * 12 / 600 up to column 8. At
                // tl = 300 the start is 8, so only column 8 is lit. At silence the start is 14, so
                // none is lit.
                lit = !(c < (tl + 100) * 12 / 600);
            } else {
                if (c >= 21 || !Holds(c + 1, r)) MusicDecay(p);
                // The right half lights from column 9 up to 9 + 12 - (tr + 100) * 12 / 600. At tr
                // = 300 that covers columns 9–13.
                lit = !(c - 9 > 12 - (tr + 100) * 12 / 600);
            }
            MusicShow(p, lit, colours.Foreground(ci), colours);
        }
    }
}

// Matrix pulse: the rings light from the centre as the average level rises.
void CKeyboardLightRenderer::MusicStyle3() {
    CriticalSectionLock lock(stateLock_);
    const MusicColours colours = AudioColours();
    int64_t sum = 0;
    for (int32_t v : TakeBands(true)) sum += HeightClamped(v);
    // The mean height times 20 / 600 gives k = 20 at silence and smaller k as the level rises. The
    // same k sets the phase step.
    const int64_t k = std::clamp<int64_t>(sum / int64_t(kBands) * 20 / 600, 0, 255);
    effectPhase_ = StepPhase(Direction(), 192, effectPhase_, unsigned(k));
    unsigned ci = effectPhase_;
    const MatrixGrid& matrix = *kGeometry5062.matrixMap;
    for (int i = 0; i < int(matrix.size()); ++i) {
        ci = (ci + 9) % 192;
        for (uint8_t entry : matrix[size_t(i)]) {
            const uint8_t p = FindKeyByLight(entry);
            if (p >= kNoPoint) continue;
            Rgb colour = frame_.Record(p).Colour();
            // Ring i lights while i < 20 - k, so silence lights no ring and louder input lights
            // more rings from the first.
            if (i < 20 - k) {
                intensity_[p] = 255;
                colour = Spectrum(ci);
            } else {
                // Unlit rings keep their last frame colour and fade through the reactive step.
                StepReactive(p, 0);
            }
            ShowPoint(p, colour, Scale(colours.level, intensity_[p]));
        }
    }
}

// Falling drops: a column's drop starts at its band's height once the last one has faded.
void CKeyboardLightRenderer::MusicStyle4() {
    CriticalSectionLock lock(stateLock_);
    const MusicColours colours = AudioColours();
    const Bands bands = TakeBands(true);
    auto& latches = musicWork_[0];
    effectPhase_ = StepPhase(Direction(), 192, effectPhase_, 1);
    // The band offset steps once every 11 frames, with a step argument of 0.
    if (++style4Calls_ > 10) {
        style4Calls_ = 0;
        bandOffset_ = StepPhase(Direction(), kBands, bandOffset_, 0);
    }
    unsigned b = bandOffset_ % kBands;
    for (int c = 0; c < int(kMapColumns); ++c) {
        // The first column reads band bandOffset_ + 1, and each following column reads the next
        // band, wrapping after 24.
        b = b + 1 > 24 ? b - 24 : b + 1;
        const int64_t firstLit = (700 - int64_t(bands[b]) * 600 / 2000) * 6 / 600;
        const uint8_t bottom = CellPoint(c, 5);
        // Columns without a cell in row 5 are skipped entirely, latch included.
        if (bottom >= kNoPoint) continue;
        for (int r = 0; r < int(kMapRows); ++r) {
            // A column's latch is released once its row-5 point has faded under 10, which lets a
            // new drop start.
            if (latches[size_t(c)] && intensity_[bottom] < 10) latches[size_t(c)] = 0;
            const uint8_t p = CellPoint(c, r);
            if (p >= kNoPoint) continue;
            const uint8_t above = CellPoint(c, r - 1);
            // The point above counts as fading at under 5 here, a lower cutoff than Holds uses.
            if (r == 0 || above >= kNoPoint || intensity_[above] < 5) MusicDecay(p);
            if (intensity_[p] < 10) {
                ShowPoint(p, colours.background, colours.level);
            } else {
                ShowPoint(p, colours.Foreground(colourIndexes_[p]), Scale(colours.level, intensity_[p]));
            }
            // Only the first row at or below firstLit gets full intensity, and it is drawn on the
            // next frame because its show call has already run.
            if (r >= firstLit && !latches[size_t(c)]) {
                intensity_[p] = 255;
                latches[size_t(c)] = 1;
            }
        }
    }
}

// Never selected: audio modes above 6 draw nothing new.
void CKeyboardLightRenderer::MusicStyle8() {}

// Alternating row bars: odd rows grow from the left, even rows from the right.
void CKeyboardLightRenderer::MusicStyle6() {
    CriticalSectionLock lock(stateLock_);
    const MusicColours colours = AudioColours();
    const auto groups = GroupValues(TakeBands(true), kStyle6Groups, 0);
    effectPhase_ = StepPhase(Direction(), 192, effectPhase_, 1);
    bandOffset_ = StepPhase(Direction(), kBands, bandOffset_, 1);
    unsigned ci = effectPhase_;
    for (int r = 0; r < int(kMapRows); ++r) {
        // Example: a group mean of 1000 gives height 300 and length 300 * 23 / 600 = 11.
        const int64_t length = HeightClamped(groups[size_t(r)]) * 23 / 600;
        for (int c = 0; c < int(kMapColumns); ++c) {
            const uint8_t p = CellPoint(c, r);
            if (p >= kNoPoint) continue;
            bool lit;
            if (r % 2 == 1) {
                if (c >= 21 || !Holds(c + 1, r)) MusicDecay(p);
                // Odd rows light columns 0 to 23 - length, so a louder group gives a longer bar
                // from the left.
                lit = !(c > 23 - length);
            } else {
                if (c <= 1 || !Holds(c - 1, r)) MusicDecay(p);
                // Even rows light from column length onwards.
                lit = !(c < length);
            }
            // In seven-colour mode only lit or still-held points move the colour index on, so the
            // spectrum is spread over the bar and not over the whole row.
            if (colours.sevenColour && (lit || intensity_[p] >= 10)) ci = (ci + 2) % 192;
            MusicShow(p, lit, colours.Foreground(ci), colours);
        }
    }
}

// Spreading fronts, seeded by the spectrum input.
void CKeyboardLightRenderer::MusicStyle2() {
    CriticalSectionLock lock(stateLock_);
    const MusicColours colours = AudioColours();
    MarkColumnKeys();
    ShiftColumns();
    for (size_t p = 0; p < kPoints; ++p) {
        StepReactive(p, CurrentEffect());
        // Each point's own colour index steps by 9 and restarts at 0 instead of wrapping. For
        // example, 186 goes to 0, not 3.
        colourIndexes_[p] = colourIndexes_[p] + 9 >= 192 ? 0 : uint8_t(colourIndexes_[p] + 9);
        if (intensity_[p] < 10) {
            ShowPoint(p, colours.background, colours.level);
        } else {
            ShowPoint(p, colours.Foreground(colourIndexes_[p]), Scale(colours.level, intensity_[p]));
        }
    }
}
