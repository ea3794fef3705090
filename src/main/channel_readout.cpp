// Filled in by the readout work.
