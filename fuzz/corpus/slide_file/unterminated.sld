n
no closing quote
