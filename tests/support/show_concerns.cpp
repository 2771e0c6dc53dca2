/*
 * Wires the queue, turn and wait parts together over a test context, with widgets that the struct
 * itself owns.
 */
#include "tests/support/show_concerns.h"

#include "tests/support/host_context.h"

namespace velmora::test {

namespace {

ui::HostWidgets show_widgets(ShowConcerns& s) {
    ui::HostWidgets w;
    w.queue.lbl_queue = &s.queue_header;
    w.queue.queue_list = &s.queue_list;
    w.queue.lbl_item_key = &s.item_key;
    w.queue.lbl_item_tempo = &s.item_tempo;
    w.strip.wave = &s.wave;
    return w;
}

}  // namespace

// Members are built in the order the header declares them, not in this list's order: the labels
// before the widgets that point at them, then waits, turns and queue, each handed to the next.
ShowConcerns::ShowConcerns(ContextParts& parts)
    : widgets(show_widgets(*this)),
      waits(ui::WaitEstimates::Host{parts.ctx()}),
      turns(ui::TurnRunner::Host{
          .ctx = parts.ctx(),
          .waves = waves,
          .waits = waits,
          .count_timer = &count_timer,
          .strip = widgets.strip,
      }),
      queue(ui::QueueControl::Host{
          .ctx = parts.ctx(),
          .selection = selection,
          .ui = widgets.queue,
          .turns = turns,
      }) {}

}  // namespace velmora::test
