#pragma once

#include <QThreadPool>

// A thread pool of one worker: background work that must not take both cores, or that runs in
// turn so that only one extra thread keeps a heap of its own.
class SingleWorkerPool : public QThreadPool
{
public:
    SingleWorkerPool() { setMaxThreadCount(1); }
};
