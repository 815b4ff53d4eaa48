n
linux
line ends" 1 2 y ANNA  1.52 y
n2
 " 3 4 n
