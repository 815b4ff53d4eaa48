
Is it
the same? " 1 12 n ANNA  12.07 n       0.50 



two breaks" 4 5  BOB   123.46 y


