local o = { x = 0, y = 0 }
for i = 0, 3999999 do
  o.x = o.x + 1
  o.y = o.y + 2
end
print(o.y)
