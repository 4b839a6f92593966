#pragma once
// The user's order of the cameras in the tree, kept as a comma-separated list
// of camera ids in device_order. Pure functions on the state record.
#include <string>
#include <vector>

#include "boundary/state_records.h"

// The stored order made to list every camera that is not deleted: the stored
// ids that name such a camera (exact bytes, in stored order, a repeated id
// kept twice), then every such camera not yet listed, in index order.
std::vector<std::string> reconcileDeviceOrder(const StateSnapshot& s);

// Writes the order into device_order, joined with ","; what does not fit is
// cut off (the next reconciliation drops a broken last piece).
void storeDeviceOrder(StateSnapshot& s, const std::vector<std::string>& order);
