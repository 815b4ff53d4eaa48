12 SAME Obj.No:103 F:40 S:100 Dif:-60
 " 23 26 y ANNA  1.52 y
13 diff Ob1:104 40 Ob2:108 100 Dif:-60
 " 34 76 n
