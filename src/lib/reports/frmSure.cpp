// Filled in by the frmSure work.
