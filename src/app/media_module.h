#pragma once

// The entry points of the media module (libzarvi_media.so): the camera and the microphone
// recorder, which bring Qt Multimedia and GStreamer with them. The client loads the module on
// first use instead of linking it, so neither library is loaded at start-up. The objects are
// made with the client's own classes (their symbols come from the executable, see
// media_exports.list), so they are used through the ordinary seams.
class Camera;
class AudioRecorderFactory;

extern "C" {
using ZarviMakeCamera = Camera *(*)();
using ZarviMakeRecorders = AudioRecorderFactory *(*)();
}

inline constexpr char kZarviMakeCamera[] = "zarvi_media_make_camera";
inline constexpr char kZarviMakeRecorders[] = "zarvi_media_make_recorders";
