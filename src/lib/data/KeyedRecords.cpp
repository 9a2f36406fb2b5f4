// Filled in by the KeyedRecords work.
