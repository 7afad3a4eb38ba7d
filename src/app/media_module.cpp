/*
 * Default-visible C entry points that the loader finds by name; each call returns a new object for
 * the caller to own.
 */
#include "media_module.h"

#include "gst_audio_recorder.h"
#include "qt_camera.h"

extern "C" {

__attribute__((visibility("default"))) Camera *zarvi_media_make_camera()
{
    return new QtCamera;
}

__attribute__((visibility("default"))) AudioRecorderFactory *zarvi_media_make_recorders()
{
    return new GstAudioRecorderFactory;
}
}
