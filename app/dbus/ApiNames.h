/*
 * Fixed strings that the bus code shares: the bus name, two object paths, the manager and device
 * interface names, a version number, and the error names that a failed request carries.
 */
#pragma once
// The names of the high-level bus API (see docs/dbus-api.md).
inline constexpr const char kApiBusName[] = "org.zorv.WiredManager";
inline constexpr const char kApiObjectPath[] = "/org/zorv/WiredManager";
inline constexpr const char kApiDevicesPath[] = "/org/zorv/WiredManager/devices";
inline constexpr const char kApiManagerInterface[] = "org.zorv.WiredManager1";
inline constexpr const char kApiDeviceInterface[] = "org.zorv.WiredManager1.Device";
inline constexpr unsigned kApiVersion = 1;

namespace api_error {
// Each error name goes into ApiResult::Fail with an English message; the command files use
// kRefused when a device lacks profiles or keys, kNoSuchKey when FindLight finds no key, and
// kNameTaken or kInvalidName when a rename cannot proceed.
inline constexpr const char kNoSuchProfile[] = "org.zorv.WiredManager1.Error.NoSuchProfile";
inline constexpr const char kNoSuchEffect[] = "org.zorv.WiredManager1.Error.NoSuchEffect";
inline constexpr const char kNoSuchKey[] = "org.zorv.WiredManager1.Error.NoSuchKey";
inline constexpr const char kInvalidArgument[] = "org.zorv.WiredManager1.Error.InvalidArgument";
inline constexpr const char kOutOfRange[] = "org.zorv.WiredManager1.Error.OutOfRange";
inline constexpr const char kInvalidName[] = "org.zorv.WiredManager1.Error.InvalidName";
inline constexpr const char kNameTaken[] = "org.zorv.WiredManager1.Error.NameTaken";
inline constexpr const char kRefused[] = "org.zorv.WiredManager1.Error.Refused";
inline constexpr const char kWriteFailed[] = "org.zorv.WiredManager1.Error.WriteFailed";
inline constexpr const char kDeviceGone[] = "org.zorv.WiredManager1.Error.DeviceGone";
inline constexpr const char kTooLarge[] = "org.zorv.WiredManager1.Error.TooLarge";
}  // namespace api_error
