#include "tests/support/show_concerns.h"

#include "tests/support/host_context.h"

namespace velmora::test {

namespace {

ui::HostWidgets show_widgets(ShowConcerns& s) {
    ui::HostWidgets w;
    w.lbl_queue = &s.queue_header;
    w.queue_list = &s.queue_list;
    w.lbl_item_key = &s.item_key;
    w.lbl_item_tempo = &s.item_tempo;
    w.wave = &s.wave;
    return w;
}

}  // namespace

ShowConcerns::ShowConcerns(ContextParts& parts)
    : widgets(show_widgets(*this)),
      waits(ui::WaitEstimates::Host{parts.ctx()}),
      turns(ui::TurnRunner::Host{
          .ctx = parts.ctx(),
          .waves = waves,
          .waits = waits,
          .count_timer = &count_timer,
          .ui = widgets,
      }),
      queue(ui::QueueControl::Host{
          .ctx = parts.ctx(),
          .selection = selection,
          .ui = widgets,
          .turns = turns,
      }) {}

}  // namespace velmora::test
