#pragma once
// The show's concerns that a test of one of the host window's concerns builds on, made of real
// parts over a test context (host_context.h) and no host window: the wait estimates, the turns
// (over a waveform loader without ffmpeg and an idle countdown timer) and the queue, with the
// selected singer and the named widgets they use (the queue panel's and the waveform strip). A
// test fills the other widgets its concern reads into `widgets` before it makes that concern.

#include "velmora/ui/main_window/host_widgets.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/show_selection.h"
#include "velmora/ui/main_window/show/turn_runner.h"
#include "velmora/ui/main_window/show/wait_estimates.h"
#include "velmora/ui/widgets/waveform.h"
#include "velmora/waveform/loader.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace velmora::test {

class ContextParts;

struct ShowConcerns {
    explicit ShowConcerns(ContextParts& parts);

    ui::ShowSelection selection;
    QLabel queue_header, item_key, item_tempo;
    ui::QueueList queue_list;
    ui::WaveformWidget wave;
    ui::HostWidgets widgets;
    waveform::WaveformLoader waves{QString()};
    QTimer count_timer;
    ui::WaitEstimates waits;
    ui::TurnRunner turns;
    ui::QueueControl queue;
};

}  // namespace velmora::test
