n
text" 1 40000 y
