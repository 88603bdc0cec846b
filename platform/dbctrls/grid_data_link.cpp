// The grid's data link: dataset notices to the grid.
#include "platform/dbctrls/grid_data_link.h"

#include "platform/dbctrls/db_grid.h"

namespace tabulon::vcl {

// Turns each notice from the dataset into one call on the owning grid. The link keeps no state
// beyond the grid pointer and adds only its own Active flag when the link opens or closes.
void TGridDataLink::ActiveChanged() { grid_->LinkActive(Active()); }

void TGridDataLink::DataSetChanged() { grid_->DataChanged(); }

void TGridDataLink::DataSetScrolled(int distance) { grid_->Scroll(distance); }

void TGridDataLink::RecordChanged(db::TField* field) { grid_->RecordChanged(field); }

void TGridDataLink::EditingChanged() { grid_->EditingChanged(); }

void TGridDataLink::LayoutChanged() { grid_->DataLayoutChanged(); }

void TGridDataLink::UpdateData() { grid_->UpdateData(); }

}  // namespace tabulon::vcl
