local n = 0
for r = 0, 19 do
  local s = ''
  for i = 0, 19999 do s = s .. 'item' .. i .. ',' end
  n = n + #s
end
print(n)
