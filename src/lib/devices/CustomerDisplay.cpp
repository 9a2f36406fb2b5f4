// Filled in by the CustomerDisplay work.
