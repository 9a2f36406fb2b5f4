// Filled in by the frmNumKey work.
