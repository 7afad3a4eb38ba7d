/*
 * Answers where recordings are written: the platform's writable documents location.
 */
#include "controllers/audio_recorder.h"

#include <QStandardPaths>

QString AudioRecorderFactory::documentsDirectory() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}
