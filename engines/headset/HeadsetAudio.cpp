/*
 * Drives the headset's audio side through the loaded configuration library. Start runs once: it
 * loads and initialises the library, builds its device list, and then Discover picks a playback
 * endpoint by kind preference and the first microphone capture endpoint, reads each one's feature
 * words and writes 0 to every default property that cannot be read. CheckEndpoints later compares
 * the library's device counts with the remembered presence and runs Discover again when the card
 * comes back. Every property access goes through Call, which builds the channel argument, while
 * the write and read helpers reuse member buffers for the value and channel data.
 */
#include "engines/headset/HeadsetAudio.h"

#include <cstring>

#include "engines/headset/AudioValueText.h"

using conflib::kCaptureList;
using conflib::kPlaybackList;

namespace {

// Playback kinds in order of preference: FindEndpoints tries the next kind only when no usable
// device of the previous one exists.
constexpr uint32_t kPlaybackKindOrder[] = {conflib::kKindSpeakers, conflib::kKindHeadsetOutput,
                                           conflib::kKindDigitalOutput, conflib::kKindHeadphones};
// ProbeFeatures reads fields 0, 4 and 6, so an answer with fewer than seven fields cannot fill the
// feature words.
constexpr size_t kFeatureFieldsNeeded = 7;
// Copied as it stands into the channel buffer of every Block-form call.
constexpr int32_t kSurroundBlock[3] = {4, -1, 0};

struct DefaultProperty {
    const char* name;
    AudioSide side;
    ChannelArg channel;
};

// Yields 24 rows: four leading properties, ten unnamed equaliser bands, then ten trailing
// properties.
std::vector<DefaultProperty> DefaultProperties() {
    using S = AudioSide;
    std::vector<DefaultProperty> rows = {
        {"VirtualSurroundEffectControl", S::Playback, ChannelArg::Surround()},
        {"Enable_ENC_LFX", S::Capture, ChannelArg::Zeroed()},
        {"VolumeControl", S::Capture, ChannelArg::One(-1)},
        {"Enable_EQ_GFX", S::Playback, ChannelArg::None()},
    };
    // A null name marks an equaliser band; EnsureDefaults numbers these rows EQ_Slider1 to
    // EQ_Slider10 in the order they appear.
    for (int band = 1; band <= 10; ++band)
        rows.push_back({nullptr, S::Playback, ChannelArg::None()});
    const DefaultProperty tail[] = {
        {"Enable_RFX_GFX", S::Playback, ChannelArg::None()},
        {"RFX_ENVIRONMENT", S::Playback, ChannelArg::None()},
        {"RFX_ROOMSIZE", S::Playback, ChannelArg::None()},
        {"MuteControl", S::Capture, ChannelArg::None()},
        {"VolumeScalarControl", S::Capture, ChannelArg::One(-1)},
        {"AAVolumeControl", S::Capture, ChannelArg::One(0)},
        {"AAMuteControl", S::Capture, ChannelArg::None()},
        {"AAVolumeScalarControl", S::Capture, ChannelArg::One(0)},
        {"Enable_MAGICVOICE", S::Capture, ChannelArg::None()},
        {"MagicVoice_Selection", S::Capture, ChannelArg::None()},
    };
    rows.insert(rows.end(), std::begin(tail), std::end(tail));
    return rows;
}

// Scales a fractional value to whole percent and truncates, so "0.5" gives 50 and "0.999" gives
// 99.
int32_t Percent(const std::string& text) { return static_cast<int32_t>(ValueTextToDouble(text) * 100.0); }

}  // namespace

// Every buffer has the library's fixed value size, so each call can hand it the whole buffer.
CHeadsetAudio::CHeadsetAudio()
    : setValue_(conflib::kValueBufferSize),
      setChannel_(conflib::kValueBufferSize),
      captureValue_(conflib::kValueBufferSize),
      captureChannel_(conflib::kValueBufferSize),
      playbackValue_(conflib::kValueBufferSize) {}

CHeadsetAudio::~CHeadsetAudio() = default;

void CHeadsetAudio::Start(const std::string& libraryPath, const MessageSink& message, HeadsetSystemSetStages& state,
                          AudioMuteFlags& mutes) {
    // started_ is set before the load, so a failed load or init is never retried by a later Start.
    if (started_) return;
    started_ = true;
    if (!library_.Load(libraryPath)) return;  // the audio side stays inactive, without a message
    // A failed init is remembered but does not stop start-up; CheckEndpoints returns false for
    // good afterwards.
    initFailed_ = library_.Init() != 0;
    if (initFailed_ && message) message(kConfLibInitFailedText);
    library_.CreateDeviceList();
    // With an empty playback list, endpoints are never searched and the state passed in stays
    // untouched.
    if (library_.DeviceCount(kPlaybackList) == 0) return;
    Discover(message);
    ReadState(state, mutes);
}

void CHeadsetAudio::Discover(const MessageSink& message) {
    FindEndpoints();
    ProbeFeatures(capture_, message);
    ProbeFeatures(playback_, message);
    EnsureDefaults();
    // Presence here means both endpoints were chosen, and a kind of 0 means no device matched.
    present_ = playback_.Kind() != 0 && capture_.Kind() != 0;
}

bool CHeadsetAudio::CheckEndpoints() {
    // Returns false both when nothing changed and when the library cannot be asked, so callers act
    // only on true.
    if (!started_ || !library_.Loaded() || initFailed_) return false;
    const bool present = library_.DeviceCount(kPlaybackList) > 0 && library_.DeviceCount(kCaptureList) > 0;
    // Example: present_ is false and both lists are now non-empty, so Discover runs and true is
    // returned; on the next tick the counts agree and the result is false.
    if (present == present_) return false;
    if (present) Discover(nullptr);
    else present_ = false;
    return true;
}

void CHeadsetAudio::FindEndpoints() {
    endpointsSearched_ = true;
    const int32_t playbackCount = library_.DeviceCount(kPlaybackList);
    // For each preferred kind, the scan stops at the first usable device of that kind.
    for (uint32_t kind : kPlaybackKindOrder) {
        bool found = false;
        for (int32_t i = 0; i < playbackCount && !found; ++i) {
            ConfLibDescriptor descriptor{};
            library_.DeviceById(kPlaybackList, i, descriptor);
            // An endpoint that matches nothing keeps the descriptor it had before.
            if (descriptor.word[3] == conflib::kFlagUsable && descriptor.word[1] == kind) {
                playback_.descriptor = descriptor;
                found = true;
            }
        }
        if (found) break;
    }
    const int32_t captureCount = library_.DeviceCount(kCaptureList);
    for (int32_t i = 0; i < captureCount; ++i) {
        ConfLibDescriptor descriptor{};
        library_.DeviceById(kCaptureList, i, descriptor);
        // The capture side takes the first microphone without checking the usable flag.
        if (descriptor.word[1] == conflib::kKindMicrophone) {
            capture_.descriptor = descriptor;
            break;
        }
    }
}

void CHeadsetAudio::ProbeFeatures(AudioEndpoint& endpoint, const MessageSink& message) {
    // A kind below 1 means FindEndpoints chose no device for this side, so there is nothing to
    // probe.
    if (endpoint.Kind() < 1) return;
    std::vector<uint8_t> answer(conflib::kFeatureBufferSize, 0);
    void* value = answer.data();
    if (library_.Property(endpoint.descriptor, PropertyName("GetSupportFeature").c_str(), &value, nullptr,
                          conflib::kRead) != 0)
        return;
    // The answer is UTF-16 text, so a buffer of n bytes holds n/2 code units.
    const std::string text = ValueText(reinterpret_cast<const char16_t*>(answer.data()), answer.size() / 2);
    const std::vector<std::string> fields = SplitFeatureText(text);
    if (fields.size() < kFeatureFieldsNeeded) {
        if (message) message(kFeatureProbeFailedText);
        return;
    }
    endpoint.featureA = static_cast<uint32_t>(ValueTextToInt(fields[0]));
    endpoint.featureB = static_cast<uint32_t>(ValueTextToInt(fields[4]));
    endpoint.featureC = static_cast<uint32_t>(ValueTextToInt(fields[6]));
}

void CHeadsetAudio::EnsureDefaults() {
    int band = 0;
    for (const DefaultProperty& row : DefaultProperties()) {
        // row.name is null only for the band rows, and ++band numbers them from 1.
        const std::string name = row.name ? row.name : "EQ_Slider" + std::to_string(++band);
        std::string text;
        // Only properties the library cannot read get the default of 0, so values already set
        // survive a new Discover.
        if (!Read(row.side, name, text, row.channel)) WriteInt(row.side, name, 0, row.channel);
    }
}

void CHeadsetAudio::ReadState(HeadsetSystemSetStages& state, AudioMuteFlags& mutes) {
    if (!library_.Loaded()) return;
    const AudioSide C = AudioSide::Capture;
    std::string text;
    if (Read(C, "MuteControl", text)) {
        mutes.microphone = ValueTextToInt(text);
        // A mute value of 0 means the microphone is on.
        state.MicInSelect = mutes.microphone == 0 ? 1 : 0;
    }
    if (Read(C, "VolumeScalarControl", text, ChannelArg::One(-1))) state.MicInValue = Percent(text);
    // The monitor fields are read only when the endpoint answers GetAAMaxVol; its text is then
    // overwritten.
    if (Read(C, "GetAAMaxVol", text)) {
        if (Read(C, "AAMuteControl", text)) {
            mutes.monitor = ValueTextToInt(text);
            state.MicMoniterSelect = mutes.monitor == 0 ? 1 : 0;
        }
        if (Read(C, "AAVolumeScalarControl", text, ChannelArg::One(0))) state.MicMoniterValue = Percent(text);
    }
    // Only a capture endpoint that has the voice changer is asked for it.
    if ((capture_.featureA & kFeatureMagicVoice) && Read(C, "Enable_MAGICVOICE", text))
        state.MagicEnable = ValueTextToInt(text);
    if (Read(C, "MagicVoice_Selection", text)) {
        const int32_t voice = ValueTextToInt(text);
        // The library's voices 0 to 3 become MagicType 1 to 4, and any other value leaves
        // MagicType as it was.
        if (voice >= 0 && voice <= 3) state.MagicType = voice + 1;
    }
}

int32_t CHeadsetAudio::Call(AudioSide side, const std::string& property, void** value, ChannelArg channel,
                            int32_t direction, std::vector<uint8_t>& channelBuffer) {
    // Clearing the buffer first keeps bytes from an earlier call out of Zeroed and One arguments.
    std::fill(channelBuffer.begin(), channelBuffer.end(), 0);
    void* channelPointer = channelBuffer.data();
    switch (channel.form) {
    case ChannelArg::Form::None: break;
    case ChannelArg::Form::One: std::memcpy(channelBuffer.data(), &channel.channel, sizeof channel.channel); break;
    case ChannelArg::Form::Block: std::memcpy(channelBuffer.data(), kSurroundBlock, sizeof kSurroundBlock); break;
    case ChannelArg::Form::Zeroed: break;
    }
    // Only the None form passes a null channel argument; Zeroed passes a pointer to the all-zero
    // buffer.
    void** channelArgument = channel.form == ChannelArg::Form::None ? nullptr : &channelPointer;
    const std::u16string name = PropertyName(property);
    return library_.Property(Endpoint(side).descriptor, name.c_str(), value, channelArgument, direction);
}

bool CHeadsetAudio::WriteInt(AudioSide side, const std::string& property, int32_t value, ChannelArg channel) {
    if (!library_.Loaded()) return false;
    std::fill(setValue_.begin(), setValue_.end(), 0);
    // The integer fills the first bytes of the zeroed buffer, and the library receives the address
    // of a pointer to it.
    std::memcpy(setValue_.data(), &value, sizeof value);
    void* pointer = setValue_.data();
    return Call(side, property, &pointer, channel, conflib::kWrite, setChannel_) == 0;
}

bool CHeadsetAudio::WriteFloat(AudioSide side, const std::string& property, float value, ChannelArg channel) {
    if (!library_.Loaded()) return false;
    std::fill(setValue_.begin(), setValue_.end(), 0);
    std::memcpy(setValue_.data(), &value, sizeof value);
    void* pointer = setValue_.data();
    return Call(side, property, &pointer, channel, conflib::kWrite, setChannel_) == 0;
}

bool CHeadsetAudio::Read(AudioSide side, const std::string& property, std::string& text, ChannelArg channel) {
    text.clear();
    if (!library_.Loaded()) return false;
    // Capture and playback reads keep separate value buffers, and both are zeroed before the call.
    std::vector<uint8_t>& value = side == AudioSide::Capture ? captureValue_ : playbackValue_;
    std::fill(value.begin(), value.end(), 0);
    void* pointer = value.data();
    if (Call(side, property, &pointer, channel, conflib::kRead, captureChannel_) != 0) return false;
    text = ValueText(reinterpret_cast<const char16_t*>(value.data()), value.size() / 2);
    return true;
}

CHeadsetAudio& SharedHeadsetAudio() {
    // Built on first use as a function-local static, so every headset page shares one library and
    // one set of endpoints.
    static CHeadsetAudio audio;
    return audio;
}
