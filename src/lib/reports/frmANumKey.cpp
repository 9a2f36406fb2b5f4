// Filled in by the frmANumKey work.
