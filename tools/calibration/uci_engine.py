"""A UCI engine driven over pipes, for the tools' scripts: one thread and a
small table unless told otherwise, and a line-by-line wait for an answer."""
import subprocess


class UciEngine:
    def __init__(self, path, threads=1, hash_mb=16):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, bufsize=1)
        self.send("uci")
        self.wait_for("uciok")
        self.send(f"setoption name Threads value {threads}")
        self.send(f"setoption name Hash value {hash_mb}")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def wait_for(self, word):
        """The lines written up to and including the first one starting
        with word."""
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("the engine exited")
            lines.append(line.strip())
            if line.startswith(word):
                return lines

    def close(self):
        self.send("quit")
        self.proc.wait()
