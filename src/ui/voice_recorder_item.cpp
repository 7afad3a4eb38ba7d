/*
 * Builds the composer's recorder on the process-wide service registry, with the given parent.
 */
#include "voice_recorder_item.h"

VoiceRecorderItem::VoiceRecorderItem(QObject *parent) : VoiceRecorder(ServiceRegistry::instance(), parent) {}
