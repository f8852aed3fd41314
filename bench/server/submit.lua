-- wrk: each request sends the next prepared result ("PATH BODY" lines of the file given after
-- --); the threads take turns through the lines, so no game is sent twice while lines last.
local counter = 0
local lines = {}
local threads = 0
local step = 1

function setup(thread)
  thread:set("tid", threads)
  threads = threads + 1
end

function init(args)
  for line in io.lines(args[1]) do lines[#lines + 1] = line end
  step = tonumber(args[2])
  counter = tid
end

function request()
  local l = lines[(counter % #lines) + 1]
  counter = counter + step
  local sp = l:find(" ")
  return wrk.format("POST", l:sub(1, sp - 1), {["Content-Type"] = "application/json"},
                    l:sub(sp + 1))
end
