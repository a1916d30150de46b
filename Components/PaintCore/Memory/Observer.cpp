/*
 * Empty default bodies let a subclass override only the notification it handles.
 */
#include "Components/PaintCore/Memory/Observer.h"

Observer::~Observer() = default;

void Observer::observableChanged(Observable* /*observable*/) {}

void Observer::observableDestroyed(Observable* /*observable*/) {}
