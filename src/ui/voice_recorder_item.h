#pragma once

#include "controllers/voice_recorder.h"

#include <QtQml/qqml.h>

struct VoiceRecorderForeign
{
    Q_GADGET
    QML_FOREIGN(VoiceRecorder)
    QML_ANONYMOUS
};

// The composer's recorder for its widget, on the process-wide registry; the widget owns it.
class VoiceRecorderItem : public VoiceRecorder
{
    Q_OBJECT
    QML_NAMED_ELEMENT(VoiceRecorder)

public:
    explicit VoiceRecorderItem(QObject *parent = nullptr);
};
