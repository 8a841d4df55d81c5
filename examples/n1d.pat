n1d
