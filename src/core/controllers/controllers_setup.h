#pragma once

class ServiceRegistry;

// Creates the long-lived controllers and registers them, each after the controllers its
// constructor looks up; registering runs each start hook (not awaited). ApiClient,
// SecureStore and Navigator must be registered first.
void registerControllers(ServiceRegistry &registry);

// The controllers that belong to the main page: registered while that page is shown, so the
// registry removes them with it and the next main page gets fresh ones.
void registerMainPageControllers(ServiceRegistry &registry);

// Forgets everything the operator who signed out saw or wrote: the open conversation and its
// composer state, the lists and queues, the unseen counters, scheduled messages, tags and
// suggestions. The next operator starts from nothing.
void clearOperatorState(ServiceRegistry &registry);
